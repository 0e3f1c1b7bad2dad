#pragma once
#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// What the attachment dialog hands back on OK.
struct DatiAllegato {
    QString file;
    QString descrizione;
    bool entrata = false;
    bool uscita = false;
};

// "Allegati Esterni": the file, description and direction of a new
// attachment, or (soloDescrizione) a new description for a stored one, the
// file shown read-only.
class TFormAllegatiEsterni : public QDialog {
    Q_OBJECT
public:
    explicit TFormAllegatiEsterni(QWidget* parent = nullptr);

    void imposta(const DatiAllegato& dati, bool soloDescrizione);
    DatiAllegato dati() const;

    // The dialog seam first (request "allegati_esterni", valori "file",
    // "descrizione", "solo_descrizione"; the answer a QVariantMap with "file",
    // "descrizione", "entrata", "uscita", or an empty QVariant for Annulla),
    // otherwise the modal dialog. std::nullopt when cancelled.
    static std::optional<DatiAllegato> Chiedi(QWidget* parent, const DatiAllegato& iniziali,
                                              bool soloDescrizione);

    // "Browse...": the chosen file goes into the file box; the dialog stays.
    void sfoglia();

private:
    void escludi(QCheckBox* toccata, QCheckBox* altra);

    QLineEdit* editFile_;
    QPushButton* btnBrowse_;
    QLineEdit* editDescrizione_;
    QCheckBox* cbEntrata_;
    QCheckBox* cbUscita_;
};
