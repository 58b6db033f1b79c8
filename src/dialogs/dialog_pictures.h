#pragma once

// The pictures of the message window and of the dialog buttons, drawn by the program itself.

#include <QIcon>
#include <QPixmap>

enum class MessagePictureKind { Error = 0, Notice = 1 };
enum class ButtonPictureKind { Cancel, Ok };

constexpr int MessagePictureWidth = 48;
constexpr int MessagePictureHeight = 64;

QPixmap MessagePicture(MessagePictureKind Kind);
QIcon ButtonPicture(ButtonPictureKind Kind);
