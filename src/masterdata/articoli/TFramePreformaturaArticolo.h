#pragma once
#include "db/RowSet.h"
#include <QWidget>
#include <functional>

class KvaGriglia;
class TFrameNavBarGriglia;
namespace gestione { struct ParteSalvataggio; }

// "Preformatura Articolo", on the page "Attributi E Preformatura" of the
// article window: the articles that can be preformed from this article,
// chosen among the articles not obsolete. The rows are cached and written
// by the article's save.
//
// The rules without widgets are in ProduzioneArticolo.h.
class TFramePreformaturaArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFramePreformaturaArticolo(QWidget* parent = nullptr);
    ~TFramePreformaturaArticolo() override;

    // The code new rows and the save give the rows.
    void impostaCodiceArticolo(std::function<QString()> codice) { codiceArticolo_ = std::move(codice); }
    // Reads the article's rows and the articles to choose from.
    void Carica(const QString& codiceArticolo);
    void Chiudi();
    bool Aperta() const { return aperta_; }

    // "Aggiungi" of the bar; a preformed article chosen for a row.
    void Aggiungi();
    void ScegliArticolo(int riga, int rigaArticolo);

    // The part "preformatura" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    RowSet& Preformature() { return righe_; }
    RowSet& Articoli() { return articoli_; }

    KvaGriglia* gridPreformature;
    TFrameNavBarGriglia* FrameNavBarPreformature;

signals:
    void modificato();

private:
    RowSet righe_;
    RowSet articoli_;
    std::function<QString()> codiceArticolo_;
    bool aperta_ = false;
};
