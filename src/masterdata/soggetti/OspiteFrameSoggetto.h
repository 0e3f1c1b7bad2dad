#pragma once
#include <QString>
#include <functional>

// What a frame showing a subject's rows asks of the window that holds it.
// The rows themselves stay the window's: it reads and saves them.
struct OspiteFrameSoggetto {
    // The subject's code as the window shows it now: new rows take it.
    std::function<QString()> codice;
    // The window's change handler (its unsaved-changes flag and state).
    std::function<void()> modificato;
    // Runs a bar entry's handler the way the window runs its actions, so an
    // error is shown as theirs are; without it the handler runs bare.
    std::function<void(const std::function<void()>&)> esegui;

    void avvisaModifica() const {
        if (modificato) modificato();
    }
    void eseguiProtetto(const std::function<void()>& f) const {
        if (esegui)
            esegui(f);
        else
            f();
    }
};
