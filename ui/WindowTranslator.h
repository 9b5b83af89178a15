// Translation of windows by their controls: a window's texts sit in the current language file
// under a section named after the window's object name, one key per control and property,
// "ControlName.property" (text, title, windowTitle, toolTip, statusTip, placeholderText,
// whatsThis; "caption" stands for the text, title or window title the object has). The window
// itself is keyed by its own name. A text without a key (a control the code leaves unnamed, the
// items of a fixed list, a table's column titles) is found by its wording in the section
// [Texts] (InterfaceText). Controls and texts the file names in neither way stay as they are.
// A control keeps the text it had before its first translation, so a language whose file does
// not name it (Simplified, the code's own language) gets that text back.
#pragma once

class QWidget;

// Translates one window from the current language file.
void TranslateWindow(QWidget *window);
// Translates every window of the application (top-level windows and MDI children).
void TranslateAllWindows();
// Makes every window translate itself when it is first shown: top-level windows and the
// windows inside MDI frames, keyed by their object names. Runs by itself when the application
// object is created; calling it again does nothing.
void InstallWindowTranslator();
