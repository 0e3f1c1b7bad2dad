#pragma once
#include "db/RowSet.h"
#include "production/utilita/PaginaUtilita.h"

class KvaGriglia;
class QComboBox;
class QLineEdit;
class QPushButton;

// Page "Gestione Articoli Obsoleti" of the bulk utilities wizard: lists
// articles by code, description and flag, and stores the flags ticked in the
// list all together.
class TFramePaginaArticoliObsoleti : public PaginaUtilita {
    Q_OBJECT
public:
    explicit TFramePaginaArticoliObsoleti(QWidget* parent = nullptr);
    QString Titolo() const override { return QStringLiteral("Gestione Articoli Obsoleti"); }
    QString Sottotitolo() const override {
        return QStringLiteral("Filtrare gli Articoli ed Indicare quali devono essere Impostati come Obsoleti");
    }

    RowSet& Articoli() { return queryArticoliObsoleti_; }

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizione;
    QComboBox* cbObsoleto;
    QPushButton* BitBtn1;
    KvaGriglia* gridArticoliObsoleti;
    QPushButton* btnSelezionaTutti;
    QPushButton* btnDeselezionaTutti;
    QPushButton* btnApplicaObsoleti;

private:
    void cerca();
    void applica();

    RowSet queryArticoliObsoleti_;
};
