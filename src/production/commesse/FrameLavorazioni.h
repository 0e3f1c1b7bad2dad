#pragma once
#include <QString>
#include <functional>

// The work frame of the shop-floor subsystem as the job-order window uses it.
// The window creates it by name through the window registry
// ("TFrameLavorazioni", a frame factory) and reaches it only through this
// interface, so production never includes the shop-floor library; a frame
// that is not registered leaves the two work panels empty.
//
// The shop-floor subsystem implements it: its frame is a QWidget that also
// derives from FrameLavorazioni.
class FrameLavorazioni {
public:
    virtual ~FrameLavorazioni() = default;

    // Captions the side bar and opens the list of areas.
    virtual void Inizializza() = 0;
    // true: the tickets of every phase with their work records and
    // resources; false: the job-order level work (phase 0). A closed job
    // order is shown read only.
    virtual void CaricaLavorazioni(bool perBolla, const QString& codiceCommessa) = 0;
    // Reopens the tickets of the frame's job order.
    virtual void AggiornaBolle() = 0;
    // Validates the focused work record and writes the pending ticket and
    // work-record changes on the connection, inside the caller's unit of
    // work; raises when the validation or a write fails.
    virtual void SalvaBolle() = 0;
    // Refreshes the frame's views; when a proposal callback is set the frame
    // calls it afterwards (the window's ProponiChiusuraCommessa).
    virtual void AggiornaDopoAvanzamento() = 0;

    // The area chosen in its area list (lkAree); empty for all.
    virtual QString AreaScelta() const = 0;
    // The option "Tutte le Attività" (rbTutteLeAttivita).
    virtual bool TutteLeAttivita() const = 0;
    // The area the prints are bound to: the chosen one, or empty for all
    // (when "Tutte le Attività" is chosen or no area is).
    QString AreaStampa() const { return TutteLeAttivita() ? QString() : AreaScelta(); }
    // The height of its upper panel (PanelLavorazioni).
    virtual void ImpostaAltezzaPannelloLavorazioni(int altezza) = 0;

    // What the maintenance host calls: hides the quantity columns of the work
    // list; 1 enables and 0 disables adding and deleting work (any other value
    // changes nothing). They do nothing where a frame has no such parts.
    virtual void NascondiColonneQuantita() {}
    virtual void AbilitaModifiche(int valore) { (void)valore; }
    // Whether the user changed the frame's tickets since the last load.
    virtual bool LavorazioniModificate() const { return false; }

    // What AggiornaDopoAvanzamento calls after a recording window closes.
    void ImpostaPropostaChiusura(std::function<void()> proposta) { proposta_ = std::move(proposta); }

protected:
    void proponiChiusura() const {
        if (proposta_) proposta_();
    }

private:
    std::function<void()> proposta_;
};
