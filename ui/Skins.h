// The skin engine: gives every window a look loaded from a skin file, or the built-in look.
// A skin file is "skin/" + name + ".skn" in the program folder, in our own format: a Qt style
// sheet in UTF-8. A control whose dynamic property "Tag" is 99 keeps its own look.
#pragma once

#include <QString>

namespace Skins {

// The dynamic property and value that keep a control out of the skin.
inline constexpr const char *TagProperty = "Tag";
inline constexpr int DisableTag = 99;

// The file of a skin name: AppPath + "skin/" + name + ".skn".
QString skinFile(const QString &name);

// Loads a skin file and gives it to every window. A missing, unreadable or empty file leaves
// the look as it was and returns false.
bool loadSkinFile(const QString &fileName);
// Back to the built-in look (no style sheet).
void loadDefault();

// Whether a skin file is in use, and which.
bool isActive();
QString currentFile();

// The style sheet as the engine applies it: each rule narrowed to skinned controls.
QString narrowToSkinned(const QString &styleSheet);

} // namespace Skins
