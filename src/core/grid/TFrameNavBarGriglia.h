#pragma once
#include <vector>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QColor>
#include <QList>
#include <array>

class KvaGriglia;
class QAction;
class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class RowSet;

// One collapsible group of the bar: a caption button and, under it, its
// items (one button per action) and an optional control.
class GruppoNavBar : public QWidget {
    Q_OBJECT
public:
    GruppoNavBar(const QString& nome, const QString& didascalia, QWidget* parent);

    void aggiungiVoce(QAction* voce);
    // The item's button at `posizione` among the group's items (from 0).
    void inserisciVoce(int posizione, QAction* voce);
    // The items in the order their buttons stand.
    QList<QAction*> voci() const;
    void impostaControllo(QWidget* controllo);
    void impostaEspanso(bool v);
    bool espanso() const;
    QToolButton* intestazione() const { return intestazione_; }

private:
    QToolButton* intestazione_;
    QWidget* contenuto_;
    QVBoxLayout* layoutContenuto_;
};

// The narrow bar windows put beside a detail grid: adds and deletes rows of
// the grid's row set (cached updates, written when the window saves), fits
// the columns, prints the grid and exports it to a spreadsheet or a CSV file.
// A window binds it to one grid in its set-up. The legend and the auxiliary
// groups are hidden until the window fills and shows them; the seven
// auxiliary items belong to no group, for the window's own use.
//
// A window that replaces an item's handler disconnects the item's
// triggered() from the bar and usually calls the bar's handler from its own.
class TFrameNavBarGriglia : public QWidget {
    Q_OBJECT
public:
    explicit TFrameNavBarGriglia(QWidget* parent = nullptr);

    TFrameNavBarGriglia* ImpostaGriglia(KvaGriglia* griglia);
    KvaGriglia* Griglia() const { return griglia_; }
    void ImpostaTitoloStampa(const QString& titolo) { titoloStampa_ = titolo; }
    const QString& TitoloStampa() const { return titoloStampa_; }

    // Prints the bound grid through a preview. With the dialog seam on, the
    // request "anteprima" (titolo "Report", testo the print title) is asked
    // instead: a scripted answer naming a file prints to that PDF file.
    virtual void StampaGriglia();

    // Add and delete act on this row set when no grid is bound.
    RowSet* QueryAlternativa = nullptr;

    // Item handlers.
    void nbiAggiungiClick();
    void nbiEliminaClick();
    void nbiStampaClick();
    void nbiAdattaClick();
    void nbiEsportaXLSClick();
    void nbiEsportaCSVClick();

    // Components, under the names the windows and the rights tables use.
    QWidget* dxNavBar1;
    QToolButton* splitterNavBar;
    GruppoNavBar* nbgRighe;
    GruppoNavBar* nbgStampe;
    GruppoNavBar* nbgGriglia;
    GruppoNavBar* nbgLegenda;
    GruppoNavBar* nbgAusiliario1;
    GruppoNavBar* nbgAusiliario2;
    QAction* nbiAggiungi;
    QAction* nbiElimina;
    QAction* nbiStampa;
    QAction* nbiEsportaCSV;
    QAction* nbiEsportaXLS;
    QAction* nbiAdatta;
    std::array<QAction*, 7> nbiAusiliario{};     // nbiAusiliario1 ... nbiAusiliario7
    // The legend's group control: five colour shapes, three images, a label beside each.
    QWidget* nbgLegendaControl;
    std::array<QFrame*, 5> shapeLegenda{};
    std::array<QLabel*, 3> imageLegenda{};
    std::array<QLabel*, 8> labelLegenda{};
    QWidget* nbgAusiliario1Control;

    // The legend: one coloured shape and its caption per entry, in order (at
    // most five); the other shapes, images and captions hidden; the group shown.
    struct VoceLegenda {
        QColor colore;
        QString testo;
    };
    void ImpostaLegenda(const QList<VoceLegenda>& voci);
    // The colour a legend entry takes from a cell style (core/Stili.h): its
    // text colour, else its background.
    static QColor ColoreStile(const QString& stile);

    // Opens or closes the bar as the splitter's button does.
    void ApriChiudi(bool aperta);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // The bar as wide as its widest caption, never narrower than its default.
    void adattaLarghezza();

    QPointer<KvaGriglia> griglia_;
    QString titoloStampa_;
};
