// Translation of windows by their controls: a window's texts sit in the current language file
// under a section named after the window's object name, one key per control and property,
// "ControlName.property" (text, title, windowTitle, toolTip, statusTip, placeholderText,
// whatsThis; "caption" stands for the text, title or window title the object has). The window
// itself is keyed by its own name. Controls and texts the file does not name stay as they are.
#pragma once

class QWidget;

// Translates one window from the current language file.
void TranslateWindow(QWidget *window);
// Translates every window of the application (top-level windows and MDI children).
void TranslateAllWindows();
