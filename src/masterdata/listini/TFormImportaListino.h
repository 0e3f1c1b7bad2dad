#pragma once
#include "core/TFormGestioneModale.h"
#include "db/RowSet.h"

class QLineEdit;
class TFrameRegistroSpalla;

// "Importa Listino": chooses the list whose prices replace those of the
// destination the caller sets. Shown modally by Esegui, which answers Ok
// when a list other than the destination was chosen and No when the window
// was left; nothing here is saved.
class TFormImportaListino : public TFormGestioneModale {
    Q_OBJECT
public:
    explicit TFormImportaListino(QWidget* owner = nullptr);

    void ImpostaDestinazione(const QString& codice, int revisione);

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    // The toolbar's "Importa Listino".
    void Importa();

    // The columns, search entries and order of every price-list registry.
    static void ColonneRegistroListini(TFrameRegistroSpalla* r);

    QString CodiceScelto() const;
    int RevisioneScelta() const;

    TFrameRegistroSpalla* frameRegistroListini;
    QLineEdit* editCodiceListino;
    QLineEdit* editRevisione;
    QLineEdit* editDescrizione;
    QLineEdit* editValiditaDal;
    QLineEdit* editValiditaAl;
    QLineEdit* editValuta;
    QAction* actImportaListino;

private:
    void mostraTestata();

    RowSet listino_;
    QString codiceDestinazione_;
    int revisioneDestinazione_ = -1;
};
