#pragma once
#include <QString>
#include <exception>

// Except.log: every exception the program raises is written there, with the
// call stack of the point that raised it, each time a handler takes it (one
// that shows it, re-raises it or swallows it alike). A message meant for the
// user (EKvaError and its classes other than EDatabaseError, and
// EAnnullaSilenzioso) is an answer, not a fault: its entry is the class and
// the message only, without position and stack. The hook sits in the C++
// run time (throw and begin-catch), so it works for every catch in the
// process, in the program and in the libraries it loads, on every thread.
// Entries also go to standard error. The file holds the current run only.
namespace ExceptLog {

// Creates "Except.log" empty in the user's private folder "log"
// (KvaUtilsFiles::CartellaPrivata, beside the daily log) and turns the hook
// on. Called by main() right after the application object, which names the
// program's folders.
void InitExceptLog();

// The same on a given file; called again it moves the log to that file.
// When the file cannot be created the log is not usable: entries still go to
// standard error, nothing is reported. The file is created with mode 0600 and
// never opened through a link.
void InitExceptLog(const QString& percorso);

// The file of the log (empty before InitExceptLog) and whether it is usable.
QString PercorsoLog();
bool LogUsabile();

// Writes one entry for the exception `eccezione` (nothing for a null one);
// for code that holds an exception it did not catch itself.
void LogException(const std::exception_ptr& eccezione);

}  // namespace ExceptLog
