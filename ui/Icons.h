// The program's pictures: the main window's image list, whose indexes the menus and the
// toolbars of every window share, drawn from the desktop's Tango icon theme.
#pragma once

#include <QIcon>
#include <QString>

// Number of pictures in the main window's image list (indexes 0 to MenuImageCount - 1).
inline constexpr int MenuImageCount = 33;

// The picture at index of the image list, in every size the theme has (16 pixels in menus,
// 32 on the main toolbar). An index outside the list or a theme file that is missing gives
// an empty icon. Loaded on first use and kept.
QIcon MenuImage(int index);

// The main toolbar's own list of six 32-pixel pictures (帐户信息, 客户信息, 票据填开,
// 票据查询, 修改密码, 退出系统): the same pictures as their menu entries.
QIcon MainToolbarImage(int index);

// A picture of the theme by its context and name (e.g. "actions", "go-first") for the few
// controls outside the image list; empty when the theme lacks it.
QIcon ThemeImage(const char *context, const char *name);

// The folder of the icon theme; tests point it elsewhere. Forgets every picture loaded so far.
void SetIconThemeFolder(const QString &folder);
QString IconThemeFolder();
