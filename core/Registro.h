#pragma once
// The record-binding layer of the edit screens: one table row read by a select with named parameters,
// edited in memory, written back with INSERT/UPDATE/DELETE on the table's key; controls bound to columns.
#include "core/Database.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QWidget;

namespace core {

enum class EstadoRegistro { Fechado, Navegando, Editando, Inserindo };

struct CampoRegistro {
    QString nome;            // column name (lower case, as the select gives it)
    unsigned tipo = 0;       // column type
    int escala = -1;         // declared decimals of a numeric column (-1: none)
    QString rotulo;          // display label (the column name when none was given)
    bool obrigatorio = false;
    bool gravavel = true;    // written back (columns that are not the table's never are)
};

class RegistroTabela : public QObject {
    Q_OBJECT
public:
    explicit RegistroTabela(Connection &c, QObject *parent = nullptr);

    // The select (one row; parameters `:name`) and the table written, with the key columns that
    // identify the row in UPDATE and DELETE.
    void setSql(const QString &select);
    void setTabela(const QString &tabela, const QStringList &chaves);
    QString tabela() const { return m_tabela; }
    QStringList chaves() const { return m_chaves; }
    QStringList parametros() const { return m_query.parameterNames(); }
    void bind(const QString &parametro, const QVariant &valor) { m_query.bind(parametro, valor); }

    void open();
    void close();
    void refresh(); // reads the row again with the current parameters
    bool isOpen() const { return m_estado != EstadoRegistro::Fechado; }
    bool isEmpty() const { return !m_temLinha; }
    EstadoRegistro state() const { return m_estado; }
    bool editando() const { return m_estado == EstadoRegistro::Editando || m_estado == EstadoRegistro::Inserindo; }

    void append();
    void edit();
    // Runs the checks, writes the row and keeps the written values (the key as the table returned it).
    void post();
    void cancel();
    // Deletes the row (in its own transaction or savepoint); the record becomes empty.
    void remove();

    QVariant value(const QString &coluna) const;
    void setValue(const QString &coluna, const QVariant &valor);
    QString asString(const QString &coluna) const { return value(coluna).toString(); }
    int asInt(const QString &coluna) const { return value(coluna).toInt(); }

    // Fields of the select, in its order.
    QList<CampoRegistro> &campos() { return m_campos; }
    CampoRegistro &campo(const QString &coluna); // throws DbError for an unknown column
    bool temCampo(const QString &coluna) const { return indice(coluna) >= 0; }
    // Label, required mark and write-back of a column, kept across openings (may be set before open).
    void defineCampo(const QString &coluna, const QString &rotulo, bool obrigatorio, bool gravavel = true);
    // The first required field (in the select's order) whose value is null or blank; nullptr when none.
    const CampoRegistro *primeiroObrigatorioVazio() const;

    // Hooks: defaults of a new row, checks before a write (throw Abort to stop it), after a write.
    std::function<void()> onNewRecord;
    std::function<void()> beforePost;
    std::function<void()> afterPost;

Q_SIGNALS:
    void stateChanged(core::EstadoRegistro estado);
    void valoresCarregados();                   // a row was read, appended or restored
    void valorAlterado(const QString &coluna);  // setValue

private:
    int indice(const QString &coluna) const;
    void carrega(const Result &r);
    void mudaEstado(EstadoRegistro e);

    Connection &m_c;
    Query m_query;
    QString m_tabela;
    QStringList m_chaves;
    QList<CampoRegistro> m_campos;
    QHash<QString, CampoRegistro> m_defs;
    QStringList m_colunasTabela; // columns of the written table (computed columns of the select are not written)
    QVariantList m_valores, m_originais;
    bool m_temLinha = false, m_temLinhaAntes = false;
    EstadoRegistro m_estado = EstadoRegistro::Fechado;
};

// Controls bound to columns of a record: values go to the controls when a row is loaded and come back
// before a write; the controls accept typing only while the record is being edited.
// Supported: QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox (money and decimals),
// QCheckBox (with the stored values for ticked and unticked), QComboBox (item data, else the text),
// QDateTimeEdit (an empty one stores null).
class Vinculos : public QObject {
    Q_OBJECT
public:
    explicit Vinculos(RegistroTabela &registro);

    struct Vinculo {
        QPointer<QWidget> controle;
        QString coluna;
        QVariant marcado, desmarcado; // check boxes
    };

    // Binds a control; a label (with `obrigatorio`) names the field in the required-field refusal.
    void vincula(QWidget *controle, const QString &coluna, const QString &rotulo = {}, bool obrigatorio = false);
    void vinculaMarca(QWidget *checkBox, const QString &coluna, const QVariant &marcado, const QVariant &desmarcado);

    void carrega();             // record -> controls
    void grava();               // controls -> record
    void habilita(bool editando);
    QWidget *controleDe(const QString &coluna) const;
    const QList<Vinculo> &vinculos() const { return m_vinculos; }

private:
    void carregaUm(const Vinculo &v);
    RegistroTabela &m_reg;
    QList<Vinculo> m_vinculos;
    bool m_carregando = false;
};

} // namespace core
