#pragma once
#include "core/Gestione.h"
#include <functional>

// A frame of another subsystem embedded in a management form (a bill of
// materials, the attachments) that joins the host's load and save. The host
// creates it by name through the window registry (TFormGestione::aggiungiFrame)
// and knows it only through this interface, so it never includes the other
// subsystem's headers. The frame is a QWidget that also derives from this.
class FrameGestione {
public:
    virtual ~FrameGestione() = default;

    // Shows the record with these keys (the host's key columns by name).
    virtual void caricaPer(const gestione::ChiaviRecord& chiavi) = 0;
    // The host started a new record: the frame empties itself (the keys hold
    // the placeholder until the save gives the real ones).
    virtual void nuovoRecord(const gestione::ChiaviRecord& chiavi) { caricaPer(chiavi); }
    virtual bool modificato() const = 0;
    // The frame's part of the host's save; the host adds it after its own
    // parts, in the order the frames were added. The part's `scrivi` gets the
    // real keys of the record.
    virtual gestione::ParteSalvataggio parteSalvataggio() = 0;

    // The host's change handler; the frame calls avvisaModifica() on every
    // change of the user.
    void impostaAvvisoModifica(std::function<void()> avviso) { avviso_ = std::move(avviso); }

protected:
    void avvisaModifica() const {
        if (avviso_) avviso_();
    }

private:
    std::function<void()> avviso_;
};
