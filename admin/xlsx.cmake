# The admin windows use the shared grid pieces of ui/ and write the customer book's
# spreadsheet export through libxlsxwriter.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ADMIN_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(tallyfern_admin PUBLIC tallyfern_ui PkgConfig::ADMIN_XLSXWRITER)
