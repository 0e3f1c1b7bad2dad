#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// How other subsystems (the order-fulfilment workbench, the direct sale,
// subcontracting orders) drive the outgoing delivery-note window without its
// header: they get the window from the registry under ClasseDDTUscita
// (created hidden; the class is single-instance) and cast it to this
// interface. A new note is built in this order:
//   NuovoDDT(); ImpostaCampoTestata(...)...; ImpostaDestinazioneDiversa(...);
//   ApplicaCausale(code); ImpostaIntestatario(code) or RicaricaIntestatario();
//   InserisciRigaInCorso(...)...; CaricaRigheInCorso(); BloccaCampiPrecompilati()
//   when what was given must stay as given; then show the window.
// A stored note is shown with TFormGestione::PosizionaSuRecord("id_ddt_uscita", id).
inline const QString ClasseDDTUscita = QStringLiteral("TFormDDTUscita");
inline constexpr int OrigineRigaDaEvasioneOrdine = 2;

class IPrecompilazioneDDT {
public:
    virtual ~IPrecompilazioneDDT() = default;

    // A new note under the placeholder key, with an empty working table.
    virtual void NuovoDDT() = 0;
    // Writes one column of the new note's header (codice_causale,
    // codice_soggetto, data_bolla, anno, destination columns...).
    virtual void ImpostaCampoTestata(const QString& campo, const QVariant& valore) = 0;
    // The destination choice: false "Uguale all' Intestatario", true "Diversa dall' Intestatario".
    virtual void ImpostaDestinazioneDiversa(bool diversa) = 0;
    // Positions the causal list on the code and applies it.
    virtual void ApplicaCausale(const QString& codiceCausale) = 0;
    virtual void ImpostaIntestatario(const QString& codiceSoggetto) = 0;
    // ImpostaIntestatario with the code already in the header.
    virtual void RicaricaIntestatario() = 0;
    // One row of the per-connection working table, by column name (columns
    // the table lacks are refused). The position of a typed-in row is given
    // by the caller as posizione_riga_aggiuntiva; NuovaPosizioneRiga gives the
    // next free one.
    // A row's origine_riga tells where it came from (shown as its
    // origin): NULL or 0 typed in, OrigineRigaDaEvasioneOrdine for a row of
    // an order's fulfilment.
    virtual void InserisciRigaInCorso(const QVariantMap& valori) = 0;
    virtual int NuovaPosizioneRiga() = 0;
    // Rebuilds the rows the user sees from the working table.
    virtual void CaricaRigheInCorso() = 0;
    // After the pre-fill: date and year read-only, causal and addressee
    // (code, name, address) locked in the read-only style, the rows neither
    // edited, dropped on, added nor deleted. Lifted by the next note loaded
    // or started.
    virtual void BloccaCampiPrecompilati() = 0;
};

// The owner of a delivery-note window that wants to know about its saves
// (the fulfilment workbench refreshes its rows, the direct sale its sale).
class IProprietarioDDT {
public:
    virtual ~IProprietarioDDT() = default;
    virtual void AggiornaDopoDDT(int idDDT) = 0;
    // The direct sale the note was made from, when the owner is that sale's
    // window: the note's delete also removes the movements carrying it.
    virtual std::optional<int> VenditaDirettaDelDDT(int /*idDDT*/) { return std::nullopt; }
    // After the note was deleted (the direct sale reloads its registry).
    virtual void DopoEliminazioneDDT(int /*idDDT*/) {}
};
