#pragma once
#include <QString>
#include <functional>

// For the child process of a death test (EXPECT_EXIT, "threadsafe" style): its
// address space is bounded to what it holds now plus `margine` bytes, so that
// code which would take gigabytes fails there (std::bad_alloc ends the child)
// instead of taking the machine's memory. `prova` runs under the bound; what
// it returns is written to stderr, for the death test's pattern, and the child
// exits 0 when it took less than `millisecondi`, 3 when it took longer.
[[noreturn]] void eseguiInMemoriaLimitata(qint64 margine, int millisecondi, const std::function<QString()>& prova);
