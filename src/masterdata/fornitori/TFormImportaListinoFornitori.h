#pragma once
#include "core/TFormGestioneModale.h"
#include "db/RowSet.h"
#include "masterdata/fornitori/ArticoliFornitore.h"

class KvaGriglia;
class QCheckBox;
class TFrameRegistroSpalla;

// "Importa Listino Fornitori": chooses the supplier whose article list is
// copied to the destination the supplier window sets, with the two options
// of the copy. Shown modally by Esegui, which answers Ok when a supplier
// other than the destination, with articles, was chosen; nothing is written
// here.
class TFormImportaListinoFornitori : public TFormGestioneModale {
    Q_OBJECT
public:
    explicit TFormImportaListinoFornitori(QWidget* owner = nullptr);
    ~TFormImportaListinoFornitori() override;

    // The supplier that receives the list.
    QString CodiceFornitoreDestinazione;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    // The toolbar's "Importa Articoli ".
    void Importa();

    // The supplier whose articles the panel shows.
    QString CodiceFornitoreSorgente() const { return sorgente_; }
    articoliFornitore::OpzioniImportazione Opzioni() const;
    RowSet& Articoli() { return articoli_; }

    TFrameRegistroSpalla* frameRegistroFornitori;
    KvaGriglia* gridArticoliFornitore;
    QCheckBox* ckTrasferisciPrincipale;
    QCheckBox* ckImportaPrezzi;
    QAction* actImportaArticoli;

private:
    RowSet articoli_;
    QString sorgente_;
};
