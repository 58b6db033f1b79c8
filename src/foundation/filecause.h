#pragma once

// Why a file or folder operation failed, in the operator's words. Every message that names such a
// cause takes it from here, never from the system's own (English) text, and shows it translated
// (TranslateText) like the rest of its message.

#include <QString>

// The cause of the error number Code (errno): a German text of its own for the causes a file or
// folder operation meets, "Systemfehler <Code>" for any other.
QString FileErrorCause(int Code);
