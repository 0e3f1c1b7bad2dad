#pragma once
#include <QString>

// Secrets never reach a log: the SQL trace, the trace log and Except.log pass
// their text through here.

// The text with every password it carries replaced by "****": role passwords
// in statements (PASSWORD '...'), key=value pairs such as "password=..." or
// "psw: ...", JSON members "password": "...", and the password of a URL
// ("ftp://user:secret@host").
QString mascheraSegreti(const QString& testo);

// Whether a parameter or configuration key holds a secret ("password",
// "password_agente", "psw", "pwd", "FtpPassword", ...).
bool nomeSegreto(const QString& nome);

// The password as the agents' web service compares it: the unsalted MD5 of
// its UTF-8 text, 32 lower-case hexadecimal characters (what the server's
// md5() gives). Computed on the client, so the password never reaches the
// server or its logs.
QString digestPasswordWeb(const QString& password);
