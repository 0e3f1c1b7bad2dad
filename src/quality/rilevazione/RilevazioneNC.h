#pragma once
#include "core/grid/MimeRegistro.h"
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QWidget;
class TFormGestione;
class TFrameRegistroSpalla;
namespace listeRilevazione {
struct TTipoRicerca;
}

// The twelve side lists a non-conformity is found on (customers, their
// orders and delivery notes; suppliers, purchase orders, incoming notes; job
// orders, work tickets, work records; articles, serial numbers, lots), in
// four dock panels of the report window. Navigating a list filters its
// siblings; a row dragged from a list onto the report fills a new detected
// non-conformity with its origin and references.
class RilevazioneNC : public QObject {
    Q_OBJECT
public:
    // TTipoRicerca's flags, in their order.
    enum Lista {
        Clienti, OrdiniClienti, DDTClienti, Fornitori, OrdiniFornitori, DDTFornitori,
        Commesse, Bolle, Lavorazioni, Articoli, SN, Lotti, Nessuna
    };

    // Creates the panels and lists in `form` (side registries, not its main
    // one); each list stays empty until its first search.
    explicit RilevazioneNC(TFormGestione* form);
    ~RilevazioneNC() override;

    // The lists' frame names: the registries a drop target accepts.
    QStringList NomiRegistri() const;
    // The list a payload comes from; Nessuna for any other registry.
    Lista ListaDi(const PayloadRegistro& payload) const;
    // The list the user works in (the flag that is on); Nessuna at first.
    Lista ListaAttiva() const;
    // What entering a list's search box or grid does: that list becomes the
    // one the user works in (Nessuna: none).
    void ImpostaListaAttiva(Lista lista);
    TFrameRegistroSpalla* Registro(Lista lista) const;

    // What a drop from the payload's list writes into the detected
    // non-conformity whose current values are `riga` (columns of
    // non_conformita_rilevate): only the columns to write, codice_origine_nc
    // included; some come from the focused rows of sibling lists (a search
    // the synchronisation started there is run first). Empty for a payload
    // of no list.
    QVariantMap ValoriRilascio(const PayloadRegistro& payload, const QVariantMap& riga) const;

private:
    // A sibling filtered by the synchronisation focuses, once read, the row
    // holding the value it was filtered on.
    struct Posizione {
        QString campo;
        QVariant valore;
    };

    void creaPannello(TFormGestione* form, const QString& pannello);
    QWidget* conStatiSN(TFrameRegistroSpalla* lista);
    void preparaLista(Lista lista);
    void rigaCambiata(Lista lista, int riga);
    void listaCaricata(Lista lista);
    void statoSNScelto(int indice);
    QVariantMap rigaFocalizzata(Lista lista) const;

    std::array<TFrameRegistroSpalla*, Nessuna> registri_{};
    std::array<std::optional<Posizione>, Nessuna> daPosizionare_;
    std::array<bool, Nessuna> cercata_{};   // searched at least once since created
    std::unique_ptr<listeRilevazione::TTipoRicerca> tipoRicerca_;
    QComboBox* cbSNProperties_ = nullptr;
};
