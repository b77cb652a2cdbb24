#pragma once
// The on-screen keyboards of the touch screens and the panel grid of their category, product and optional
// lists. A key sends a key press and release carrying the shown character's text to the focused widget,
// so each key types what it shows; the buttons never take the focus.
#include <QPushButton>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace core {

// Sends a key press and release to the focused widget (nothing when none has the focus).
void enviaTecla(Qt::Key tecla, const QString &texto);

// Clears the focused line edit or memo and, in a line edit, selects what is left.
void limpaControleFocado();

// The letter keyboard: "A" to "Z", "Ç", ",", ".", ";", the space bar, "⬅ BACKSPACE" and "LIMPAR"; with
// digitos, the digit row 0 to 9 and "ENTER".
class TecladoLetras : public QWidget {
    Q_OBJECT
public:
    explicit TecladoLetras(QWidget *parent = nullptr, bool digitos = true);
    // The key showing this caption (nullptr when the keyboard has none).
    QPushButton *tecla(const QString &rotulo) const;
    // What "LIMPAR" does; by default limpaControleFocado().
    std::function<void()> aoLimpar;

private:
    QVector<QPushButton *> m_teclas;
};

// The caret and comma rules of the quantity and price keypad, on one box: a digit replaces the selection
// or goes in at the caret, the caret one place further right; a comma only moves the caret past the
// existing comma when the caret stands just before it, otherwise nothing changes.
void PressionaTeclaQuantidadeValor(QLineEdit *ed, QChar tecla);

// The quantity and price keypad (0 to 9, "," and "LIMPAR") bound to the two boxes of a sale screen.
class TecladoQuantidadeValor : public QWidget {
    Q_OBJECT
public:
    TecladoQuantidadeValor(QWidget *parent, QLineEdit *quantidade, QLineEdit *preco);
    QPushButton *tecla(const QString &rotulo) const;
    // Whether the keys act (the screen's product list with rows is open); always by default.
    std::function<bool()> ativo;
    // Called after a key changed a box, so the screen stores the number.
    std::function<void(QLineEdit *)> aoAlterar;

private:
    void pressiona(QChar tecla);
    void limpa();
    QLineEdit *m_quantidade, *m_preco;
    QVector<QPushButton *> m_teclas;
};

// The plain numeric typing pad: 7, 8, 9, "Delete", 4, 5, 6, 1, 2, 3, "Enter", 0, "." into the focused box.
class TecladoNumerico : public QWidget {
    Q_OBJECT
public:
    explicit TecladoNumerico(QWidget *parent = nullptr);
    QPushButton *tecla(const QString &rotulo) const;

private:
    QVector<QPushButton *> m_teclas;
};

// The large "Cancelar" and "Confirmar" of a touch dialog, right-aligned: "Cancelar" sets the mark to 0
// and closes; the caller connects "Confirmar".
struct BotoesConfirmacao {
    QHBoxLayout *layout;
    QPushButton *cancelar, *confirmar;
};
BotoesConfirmacao botoesConfirmacaoTouch(QDialog *form, int *tag);

// A button in a row of a list (the row's "Excluir"), running the action under the handler guard.
void botaoNaLinha(QTableWidget *grade, int linha, int coluna, const QString &texto, const std::function<void()> &acao);

// A grid of touch panels (picture over name), paged by a given step; the selected panel's name is bold.
class GradePaineis : public QWidget {
    Q_OBJECT
public:
    struct Painel {
        int id = 0;
        QString nome;
        QString imagem; // picture file; none or missing: no picture
    };

    GradePaineis(QWidget *parent, int linhas, int colunas, int passo);
    void setPaineis(const QVector<Painel> &paineis);
    void setGrade(int linhas, int colunas, int passo);
    const QVector<Painel> &paineis() const { return m_paineis; }
    int inicio() const { return m_inicio; }
    // Panels shown now, in order (their names).
    QStringList nomesVisiveis() const;
    void proximaPagina();
    void paginaAnterior();
    int selecionado() const { return m_selecionado; } // id, 0 when none
    void seleciona(int id);
    // Touches the shown panel at this position (0 = first shown).
    void toca(int posicao);
    QPushButton *painel(int posicao) const { return m_botoes.value(posicao); }

signals:
    void tocado(int id);

private:
    void mostra();
    QGridLayout *m_grade;
    QVector<QPushButton *> m_botoes;
    QVector<Painel> m_paineis;
    int m_linhas, m_colunas, m_passo;
    int m_inicio = 0;
    int m_selecionado = 0;
};

} // namespace core
