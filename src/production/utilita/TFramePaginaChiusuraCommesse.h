#pragma once
#include "db/RowSet.h"
#include "production/utilita/PaginaUtilita.h"

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Page "Gestione Chiusura Commesse" of the bulk utilities wizard: lists the
// open job orders by production reached and planned close date, and closes
// the ticked ones one by one.
class TFramePaginaChiusuraCommesse : public PaginaUtilita {
    Q_OBJECT
public:
    explicit TFramePaginaChiusuraCommesse(QWidget* parent = nullptr);
    QString Titolo() const override { return QStringLiteral("Gestione Chiusura Commesse"); }
    QString Sottotitolo() const override {
        return QStringLiteral(
            "In questa sezione è possibile chiudere le commesse aperte seguendo opportuni criteri e filtri");
    }
    void Entra() override;

    RowSet& Commesse() { return queryCommesseDaChiudere_; }
    // "...": the job-order window on the row's job order.
    void ApriCommessa(int riga);

    QCheckBox* ckQuantitaProdotta;
    QLineEdit* editPercentualeProduzione;
    QCheckBox* ckDataChiusura;
    KvaEditData* editDataChiusura;
    QPushButton* btnRicercaCommesseDaChiudere;
    QToolButton* btnApriCommessa;
    KvaGriglia* tvCommesseDaChiudere;
    QPushButton* btnSelezionaTutteCommesseChiusura;
    QPushButton* btnDeselezioneTutteCommesseChiusura;
    QPushButton* btnApplicaChiusuraCommesse;

private:
    void cerca();
    void applica();

    RowSet queryCommesseDaChiudere_;
};
