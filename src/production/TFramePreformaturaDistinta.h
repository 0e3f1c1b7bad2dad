#pragma once
#include "db/RowSet.h"
#include "production/DistintaSupplementi.h"
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Tab "Preformatura" of the article detail: "Richiede Preformatura", the
// preforming operation ("Codice", "Descrizione"), its description and
// "Applica"; and the detail's "Preformatura Articolo" (the preformed
// articles allowed for the component's article).
//
// The frame: MostraNodo() on every settled focus on a component. On
// "Applica" the widget emits codiceApplicato(code) (the tree row takes that
// code and revision 0: a tree change saved with the BOM); on a choice of
// "Preformatura Articolo" it emits preformatoScelto(code) (the row's
// codice_articolo_preformato). Errors are shown as "Errore Controllo
// Articolo:" + text and leave the row unchanged.
class TFramePreformaturaDistinta : public QWidget {
    Q_OBJECT
public:
    explicit TFramePreformaturaDistinta(QWidget* parent = nullptr);

    // MostraPreformatura: a code with "@" ticks the box and shows its
    // preforming; otherwise the box is unticked and the choice cleared.
    // `preformato` is the row's codice_articolo_preformato.
    void MostraNodo(const supplementiDistinta::NodoDistinta& nodo, const QString& preformato = {});
    void ImpostaSolaLettura(bool v);
    // "Applica"; returns the code applied (empty when nothing was done).
    QString Applica();

    QCheckBox* chkRichiedePreformatura;
    QComboBox* cbPreformatura;
    QLineEdit* editDescrizionePreformatura;
    QPushButton* btnApplica;
    QComboBox* cbPreformatoArticolo;   // "Preformatura Articolo"

signals:
    void codiceApplicato(const QString& codice);
    void preformatoScelto(const QString& codice);

private:
    void casellaCambiata(bool spuntata);
    void mostraDescrizione();
    void riempiPreformati(const QString& codiceArticolo, const QString& preformato);

    supplementiDistinta::NodoDistinta nodo_;
    RowSet preformature_;
    RowSet preformati_;
    bool caricando_ = false;
    bool solaLettura_ = false;
};
