// The picture of a paper form behind a template's fields: drawn from the form's description (a
// report of lines and captions) and carried by the template as a non-printing picture, so that
// the preview and the designer show the form and paper never gets it.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The form's first page drawn into a small palette PNG; nothing and the reason when the
// description cannot be read.
std::optional<QByteArray> drawFormPicture(const QByteArray &formJson, QString *error);

// Puts the picture into a template (its JSON object) as the object "FormPicture" of its first
// page, behind every field and over the whole page, in place of an earlier one.
bool placeFormPicture(QJsonObject &templateRoot, const QByteArray &png, QString *error);
