#pragma once
#include "core/querybuilder/EsecuzioneInterrogazione.h"
#include "core/querybuilder/TFormDebug.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

// Rules of the parameter window that need no widget.
namespace parametriform {

// The window: 600 px wide, 30 px per parameter + 160 px high.
constexpr int Larghezza = 600;
int altezza(int numeroParametri);
// The left edge of a button `larghezza` wide centred on `quinto` fifths of the width.
int sinistraPulsante(int quinto, int larghezza);
// A DefaultValue result as the state of a check box: a Boolean as it is,
// text as booleanoTollerante reads it.
bool comeBooleano(const QVariant& valore);
// What a look-up entry shows: the list fields joined by " - " (the key when
// none is named).
QString testoVoceLookup(const RowSet& righe, int riga, const QStringList& campiLista, const QString& campoChiave);
// The key field of a look-up: the first of KeyFields.
QString campoChiave(const QString& keyFields);

}  // namespace parametriform

// The parameter window of one run of a stored query: a label "lbl_" + name
// and a control "ed_" + name per statement parameter, the buttons "Stampa",
// "Esporta XLS", "Edita Dati" (editable queries only) and "Chiudi", and the
// print queue choice when spoolers exist. It owns its run; the query builder
// does the work of the buttons. A window of its own (own task bar button),
// freed when closed.
class TExForm : public QWidget {
    Q_OBJECT
public:
    // Builds every control, runs the default values and applies the presets.
    // Errors of the definition and of the list and default statements leave
    // the constructor.
    TExForm(std::unique_ptr<interrogazioni::EsecuzioneInterrogazione> esecuzione, bool conReport,
            const QList<formdebug::ValorePreimpostato>& preimpostati, const RowSet& spooler);
    ~TExForm() override;

    interrogazioni::EsecuzioneInterrogazione& esecuzione() { return *esecuzione_; }
    bool conReport() const { return conReport_; }

    // The values to bind, one per statement parameter in order.
    QList<interrogazioni::ValoreParametro> valori() const;
    // The value of the control of each statement parameter, by position, as
    // the default and list statements take them (NULL where there is no
    // control yet, and for check boxes).
    QVariantList perPosizione() const;
    // Re-reads a look-up's list with the values of the other controls,
    // keeping the chosen key. Done on entering it when its statement has
    // parameters.
    void AggiornaListaLookup(const QString& nomeParametro);

    bool stampaSuSpooler() const;
    std::optional<int> spoolerScelto() const;

    QPushButton* btnStampa;
    QPushButton* btnEsportaXls;
    QPushButton* btnEditaDati = nullptr;
    QPushButton* btnChiudi;
    QCheckBox* cbStampaSuSpooler = nullptr;
    QComboBox* lkuSpooler = nullptr;

signals:
    void stampa();
    void esportaXls();
    void editaDati();
    // Sent first thing by the destructor, while the run still exists.
    void inChiusura(TExForm* finestra);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    struct Controllo {
        QString nome;
        interrogazioni::DefinizioneParametro definizione;
        QWidget* widget = nullptr;
    };
    QWidget* creaControllo(const interrogazioni::DefinizioneParametro& d, int riga);
    void riempiLookup(QComboBox* combo, const RowSet& righe, const interrogazioni::ProprietaLookup& p);
    void impostaDefault(Controllo& c);
    void applicaPreimpostato(Controllo& c, const formdebug::ValorePreimpostato& v);
    void creaPulsanti(int numeroParametri, const RowSet& spooler);
    QVariant valoreControllo(const Controllo& c) const;

    std::unique_ptr<interrogazioni::EsecuzioneInterrogazione> esecuzione_;
    bool conReport_;
    std::vector<Controllo> controlli_;
    QDate oggi_;   // the database's today, read for the first date-and-time parameter
};
