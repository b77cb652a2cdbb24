#pragma once
// The settings controls of the terminal settings screen: one row per control, in the order the screen creates them.
// The key of a control is its name upper-cased; what kind of control it is decides the column it writes.
#include <QGroupBox>
#include <QStringList>
#include <QVector>

class QButtonGroup;

namespace settings_print {

enum class TipoControle {
    Texto,       // edit: TEXTO
    ComboTexto,  // combo box stored by its text: TEXTO
    ComboIndice, // combo box stored by its item index: NUMERO
    Marca,       // check box: LOGICO
    Grupo,       // radio group, item index: NUMERO
    Spin,        // spin edit: NUMERO
    Numero,      // number edit, a floating number: NUMERO
    BotaoRadio,  // radio button: LOGICO, loaded by the walk, written by name
};

struct ControleConfiguracao {
    const char *pagina;  // page of the screen
    const char *grupo;   // sub-page of the NF-e page; empty elsewhere
    const char *nome;    // the control's name
    TipoControle tipo;
    const char *legenda; // caption or label
    const char *itens;   // list items separated by '|' (combo boxes and radio groups)
};

const QVector<ControleConfiguracao> &ControlesConfiguracao();

// Combo boxes stored by item index (names compared upper-cased).
bool ComboPorIndice(const QString &nome);

// A radio group: one radio button per item, the checked one is the item index (-1 when none).
class TRadioGrupo : public QGroupBox {
    Q_OBJECT
public:
    TRadioGrupo(const QString &titulo, const QStringList &itens, QWidget *parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int indice);
    int count() const;
    void setItens(const QStringList &itens);

Q_SIGNALS:
    void itemIndexChanged(int indice);

private:
    QButtonGroup *m_grupo;
};

// Names of the enumerations the screen lists, in ordinal order (the settings keep the ordinals).
QStringList NomesSSLLib();          // 6
QStringList NomesSSLCryptLib();     // 4
QStringList NomesSSLHttpLib();      // 5
QStringList NomesSSLXmlSignLib();   // 5
QStringList NomesSSLType();         // 8
QStringList NomesTipoEmissao();     // 9
QStringList NomesTipoImpressao();   // 6
QStringList NomesModelosBalanca();  // 37, balNenhum first
QStringList NomesModelosECF();      // 18, the first shown as "Procurar"
QStringList NomesTiposTEF();        // 23, the first shown as "Todos"

} // namespace settings_print
