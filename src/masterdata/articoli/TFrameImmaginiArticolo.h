#pragma once
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;
class QAction;
class QLabel;

// The article window's page "Immagini Articolo": the article's pictures,
// stored in the database as JPEG, added from files, exported to files and
// deleted, each at once in its own unit of work (not by the article's save).
//
// The rules without widgets are in ProduzioneArticolo.h.
class TFrameImmaginiArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImmaginiArticolo(QWidget* parent = nullptr);
    ~TFrameImmaginiArticolo() override;

    // Reads the pictures of the article (none for an empty code).
    void Carica(const QString& codiceArticolo);

    // "Aggiungi Immagine", "Esporta Immagine", "Elimina Immagine"; each
    // reports its own errors and leaves the database as it was.
    void AggiungiImmagine();
    void EsportaImmagine();
    void EliminaImmagine();

    RowSet& Immagini() { return immagini_; }

    KvaGriglia* gridImmagini;
    QLabel* imgImmagine;
    QAction* actAggiungiImmagine;   // "dxNavBar5Item1"
    QAction* actEsportaImmagine;    // "dxNavBar5Item2"
    QAction* actEliminaImmagine;    // "dxNavBarItem2"

private:
    void mostraImmagine(int riga);

    RowSet immagini_;
    QString codiceArticolo_;
};
