#pragma once
#include "core/TFormGestioneModale.h"
#include "db/RowSet.h"
#include <QVariant>

class KvaGriglia;

// "Gestione Provvigioni su Ordini": the commission percentage and lock of the
// order lines an invoice bills. Each edited line is written at once, so the
// database recomputes its commission (under the invoice's guard and its
// order's lock: a line another station changed meanwhile is refused and read
// again); "Salva" closes with Ok, "Annulla" with No, and the lines written
// stay written either way.
class TFormGestioneProvvigioniSuOrdini : public TFormGestioneModale {
    Q_OBJECT
public:
    explicit TFormGestioneProvvigioniSuOrdini(QWidget* owner = nullptr);
    ~TFormGestioneProvvigioniSuOrdini() override;

    // Creates the editor on the invoice's lines and shows it modally; the
    // answer is KvaMessageDialog::EsitoOk after a save, EsitoNo otherwise.
    static int Modifica(QWidget* owner, const QVariant& idFattura);

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ImpostaFattura(const QVariant& idFattura) { idFattura_ = idFattura; }
    // Reads the lines of the invoice given.
    void ApriRighe();

    void salvaDati() override;
    void actAnnullaExecute() override;

    // "Totale" of the line as the grid shows it.
    QString TestoTotale(int riga) const;
    RowSet& Righe() { return righe_; }

    KvaGriglia* gridRighe;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void rigaModificata();
    void scriviRighe();

    RowSet righe_;
    QVariant idFattura_;
    QVariant versioneFattura_;   // the invoice's version, read before its lines
};
