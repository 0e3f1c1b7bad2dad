#pragma once
#include "core/TFormKanvatra.h"
#include "core/grid/Esportazione.h"
#include "core/grid/MimeRegistro.h"
#include "stock/tracciabilita/AlberoTracciabilita.h"
#include "stock/tracciabilita/EspansioniTracciabilita.h"
#include <QSet>
#include <functional>
#include <vector>

class ModelloTracciabilita;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class RilascioRegistro;
class TFrameRegistroSpalla;

// "Tracciabilità": lots and serial numbers dragged from the two side
// registries become roots of a tree; each node's context menu expands it
// (upward to products, job orders and serials, downward to the lots and
// materials used, along the stock movements). Nothing is written.
class TFormTracciabilita : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormTracciabilita(QWidget* owner = nullptr);
    ~TFormTracciabilita() override;

    static const QString TestoSuggerimento;

    // ---- the node table ----
    AlberoTracciabilita& mdTracciabilita() { return albero_; }
    int ContatoreNodi() const { return albero_.ContatoreNodi(); }
    ModelloTracciabilita* modello() const { return modello_; }

    // What a drop of registry rows on the tree does: one root per row, in order.
    bool rilascia(const PayloadRegistro& payload);

    // The focused node and the selection (ids).
    int NodoCorrente() const;
    void ImpostaNodoCorrente(int idNodo);
    void SelezionaNodi(const std::vector<int>& idNodi);
    std::vector<int> NodiSelezionati() const;   // the focused node when nothing is selected
    bool NodoEspanso(int idNodo) const;
    // The context menu of the focused node's nature (nullptr when none).
    QMenu* MenuPerNodo(int idNodo) const;

    // ---- menu entries ----
    void ProdottiinCuistatousatoilLotto1Click();
    void CommeseincuistatoutilizzatoilLotto1Click();
    void SerialNumbersincuistatousatoilLotto1Click();
    void MovimentiMagazzinoClick();
    void Commessadiproduzionedellotto1Click();
    void MateriePrimeUtilizzate1Click();
    void InformazioniLotto1Click();
    void CancellaNodoLottoClick();
    void LottiMaterialeusatinelSerialNumber1Click();
    void LavorazioniDellaCommessaClick();
    void LottiProdottiNellaCommessaClick();

    // ---- toolbar ----
    void btnEliminaClick();
    void btnPrintClick();
    void btnXLSClick();
    void btnEspandiTuttiClick();

    // The tree as a table, every node in tree order with its depth.
    TabellaEsportazione TabellaAlbero() const;

    // The lot dialog, opened on a lot id (tests replace it).
    std::function<void(QWidget* owner, int idLotto)> MostraInfoLotto;

    QToolBar* barraAlbero;
    QLabel* lblIstruzioni;
    QToolButton* btnElimina;
    QToolButton* btnPrint;
    QToolButton* btnXLS;
    QToolButton* btnEspandiTutti;
    QTreeView* tlTracciabilita;
    QDockWidget* dockLotti;
    QDockWidget* dockSeriali;
    TFrameRegistroSpalla* FrameRegistroLotti;
    TFrameRegistroSpalla* FrameRegistroSeriali;
    QMenu* PopupMenuLotti;
    QMenu* PopupMenuSN;
    QMenu* PopupMenuProduzione;

private:
    class Cornice;
    enum class Ambito { NodoCorrente, Selezione };

    void creaAlbero();
    void creaMenu();
    void creaRegistri();
    QAction* voce(QMenu* menu, const char* nome, const QString& testo, void (TFormTracciabilita::*gestore)());
    void mostraMenu(const QPoint& punto);
    void esegui(const std::function<void()>& f);

    // Runs `espandi` on the nodes the entry acts on, each after its children were removed.
    void espandi(Ambito ambito, bool ricordaPosizione, bool clessidra, bool conProgresso, bool espandiNodo,
                 const std::function<void(int)>& espandiNodoFn);
    void CancellaFigli(int idNodo);
    void aggiungiRadice(NodoTracciabilita nodo);
    espansioniTracciabilita::Avanzamento avanzamento() const;
    void ripristinaEspansi();

    AlberoTracciabilita albero_;
    ModelloTracciabilita* modello_;
    RilascioRegistro* rilascio_ = nullptr;
    QSet<int> espansi_;
    bool ripristino_ = false;
};
