#pragma once
#include "core/FrameGestione.h"
#include "db/RowSet.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/receipt/NonConformitaDDT.h"
#include <QWidget>
#include <memory>

class KvaGriglia;
class ListaLookup;
class QLineEdit;
class TFrameNavBarGriglia;
struct PayloadRegistro;

// The panel "Non Conformità" of the incoming delivery note: the note's
// detected non-conformities, the proposals of "Chiudi Ddt", rows dropped from
// the note's rows or duplicated, and "RNC", which opens the report in the
// non-conformity window. Its rows stay pending until the note's save writes
// them after the note (RegistraNonConformita). The rules are in
// NonConformitaDDT.h; the host keys the record by "id_ddt_ingresso".
class TFrameNonConformitaDDT : public QWidget, public FrameGestione, public FrameNonConformitaDDT {
    Q_OBJECT
public:
    // The window "RNC" opens, reached by name.
    static inline const QString FinestraNC = QStringLiteral("TFormGestioneNC");

    explicit TFrameNonConformitaDDT(QWidget* parent = nullptr);
    ~TFrameNonConformitaDDT() override;

    // ---- FrameGestione ----
    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override;
    gestione::ParteSalvataggio parteSalvataggio() override;

    // ---- FrameNonConformitaDDT ----
    void CaricaNonConformita(int idDDTIngresso) override;
    bool HaNonConformita() const override { return haNonConformita_; }
    void ProponiNonConformita(int idDDTIngresso) override;
    bool HaRighe() const override { return lista_.rowCount() > 0; }
    QVariant IdNcRilevataCorrente() const override;
    QVariant IdRncCorrente() const override;
    void ScartaModifiche() override;
    void DimenticaRapporto() override;
    void RicaricaListe() override;

    // What the bar, the grid and the drops do.
    int NuovaRiga();                                   // "Nuova"
    int DuplicaRiga();                                 // "Duplica Riga"
    bool rilascioRighe(const PayloadRegistro& payload);
    void ApriRapporto(int riga);                       // "RNC"

    RowSet& Lista() { return lista_; }
    // The report the window knows; 0 when none.
    int IdRapporto() const { return idRnc_; }
    QString Didascalia() const { return windowTitle(); }

    QLineEdit* editRNC;
    QLineEdit* editRilevataDa;
    QLineEdit* edNomeRilevatore;
    KvaGriglia* gridNC;
    TFrameNavBarGriglia* FrameNavBarGrigliaNC;

private:
    void creaGriglia();
    void creaBarra();
    void aggiornaGriglia(int corrente = -1);
    void mostraTestata();
    void impostaDidascalia(bool conRighe);
    void mostraColonna(const QString& campo, bool visibile);
    void codiceScelto(int riga);
    void articoloScelto(int riga);
    void rilevatoreScelto(int riga);
    // A note not saved yet is saved first, when the user agrees; true when it is stored.
    bool notaSalvata();
    int corrente() const;

    RowSet lista_;
    RowSet scritta_;          // the copy the save writes, kept after its commit
    int rapportoScritto_ = 0;
    int idDDT_ = 0;
    int idRnc_ = 0;
    bool haNonConformita_ = false;
    nc_ddt::DatiNota nota_;
    std::shared_ptr<ListaLookup> codici_, articoli_, magazzini_, origini_, operatori_;
};
