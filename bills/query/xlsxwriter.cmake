# The query windows export spreadsheets through libxlsxwriter.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(tallyfern_bills PUBLIC PkgConfig::XLSXWRITER)
