#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The XML definition kept with a stored query (`parameters_text`): how its
// parameter window looks, the supplementary statements, and the settings of
// the editable grid. Read with a real XML reader: a text that is not
// well-formed raises EKvaError
//   "Definizione dei parametri non valida: <why> (riga N, colonna M)".
// Element and attribute names are matched exactly as the definitions write
// them, except the root FORM and the SQL and QUERY elements, whose names are
// compared without regard to case, as is DataSource's value "main". A
// well-formed text whose root is not FORM is a definition with nothing in it.
namespace interrogazioni {

enum class TipoParametro { Testo, Booleano, Data, DataOra };
enum class TipoLookup { Nessuno, Lookup, ArrayLookup };

// The first child element of a parameter element.
struct ProprietaLookup {
    TipoLookup tipo = TipoLookup::Nessuno;
    QString sqlLista;          // SQLList
    QString campiChiave;       // KeyFields
    QStringList campiLista;    // FieldsList, split on ";"
    QString didascalieCampi;   // FieldsCaptions (kept, not shown)
};

struct DefinizioneParametro {
    QString nome;
    QString didascalia;        // the label; for a Boolean the check box's text
    TipoParametro tipo = TipoParametro::Testo;
    ProprietaLookup lookup;
    QString sqlDefault;        // DefaultValue, empty when none
};

// A child QUERY of an SQL element of the root.
struct QuerySupplementare {
    QString nome;
    QString sql;
    bool dipendeDaPrincipale = false;   // DataSource="main"
};

// ---- editable grid (element EditableTable) ----

struct LookupCampo {
    QString sqlLista;          // LookupQuery
    QStringList campiLista;    // lookupField, split on ";"
    QString campoChiave;       // lookupKey, or the first of campiLista
    QList<int> larghezze;      // widths; empty for the default widths
    bool seguePrincipale = false;   // MasterSource present ("master")
    QStringList campiPrincipale;    // MasterFields, split on ";"
};

struct PulsanteCampo {
    QString onClick;           // "...::operazione" names the handler's operation
    QString metodo;
    QString tipoDato;
    QStringList campiDati;     // DataFieldList, split on ","
};

struct CampoModificabile {
    QString nome;
    bool solaLettura = false;
    bool visibile = true;
    int larghezza = 100;
    QString formato;           // display format of a floating-point field
    std::optional<QColor> colore;   // BkColor (red in the lowest byte)
    QString didascalia;
    std::optional<LookupCampo> lookup;
    std::optional<PulsanteCampo> pulsante;
};

struct TabellaModificabile {
    std::optional<int> dimensioneCarattere;   // FontSize
    bool modalitaGriglia = true;              // GridMode
    bool conSqlUpdate = false;                // an SQLUpdate element is present
    QString sqlUpdate, sqlInsert, sqlDelete;  // its UPDATE, INSERT, DELETE texts
    std::vector<CampoModificabile> campi;
};

class Definizione {
public:
    // An empty (or blank) text is "no definition".
    static Definizione leggi(const QString& xml);

    bool presente() const { return presente_; }
    QString didascalia() const { return didascalia_; }          // Caption
    bool modificabile() const { return modificabile_; }         // IsEditable
    QString modalitaApertura() const { return modalitaApertura_; }   // OpenMode, upper case; empty when absent or unknown
    QString templateExport() const { return templateExport_; }  // ExportTemplate
    const std::vector<QuerySupplementare>& supplementari() const { return supplementari_; }

    // The definition of the statement parameter `nome`: the last element of
    // the root whose attribute name equals it exactly; without one, a text
    // parameter labelled with its own name. EKvaError
    //   "Parametro \"<nome>\": attributo Caption mancante"
    // when the element has no Caption.
    DefinizioneParametro parametro(const QString& nome) const;

    // The EditableTable elements in document order. Read only when the grid
    // is built, so a broken grid setting does not stop a plain run: EKvaError
    //   "EditableTable: <what> non valido: \"<text>\"" for a number or
    //   Boolean that does not read, "EditableTable: attributo <name> mancante"
    //   for a required one.
    std::vector<TabellaModificabile> tabelleModificabili() const;

private:
    bool presente_ = false;
    QString testo_;
    QString didascalia_;
    bool modificabile_ = false;
    QString modalitaApertura_;
    QString templateExport_;
    std::vector<QuerySupplementare> supplementari_;
    struct ElementoParametro {
        DefinizioneParametro definizione;
        bool haDidascalia = false;
    };
    std::vector<ElementoParametro> elementi_;
};

// The root's Boolean attributes: "true"/"false" in any case, or a number
// (non-zero is true); anything else is false.
bool booleanoTollerante(const QString& testo);

}  // namespace interrogazioni
