#pragma once
// TfrmControleMesa: the keyboard map of the open tables and comandas. Each cell shows a table or comanda with
// its state picture; the side panel holds the kind choice, the number field and the actions.
#include "core/uModelo.h"
#include "tables/RegrasMesa.h"
#include "tables/VendasAbertas.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace tables {

class TfrmControleMesaRelatorios;

// The state pictures of the cells.
enum class FiguraCelula {
    Nenhuma,
    MesaLivre, MesaReservada, MesaOcupada, MesaAguardandoLimpeza, MesaFechada,
    ComandaOcupada, ComandaAguardandoLimpeza, ComandaFechada,
};
FiguraCelula figuraCelula(int status, const QString &tipo);

// Columns and rows of the grid for its size (width / 128, height / 112) and whether the rows of `registros`
// cells need the vertical scroll bar.
struct AjusteGrade {
    int colunas = 1, linhas = 1;
    bool barraVertical = false;
};
AjusteGrade ajustaGrade(int largura, int altura, int registros);

// Idle threshold of both kinds, in minutes.
constexpr int TempoSemConsumo = 10;

class CelulaMesa : public QFrame {
    Q_OBJECT
public:
    explicit CelulaMesa(QWidget *parent);
    QLabel *lbNroNome = nullptr, *lbDescricao = nullptr, *lbImagem = nullptr, *lbValor = nullptr;
    FiguraCelula figura = FiguraCelula::Nenhuma;
    std::function<void()> aoClicar, aoDuploClique;

protected:
    void mousePressEvent(QMouseEvent *ev) override;
    void mouseDoubleClickEvent(QMouseEvent *ev) override;
};

// Replaces a grid's cells by one per row, each with its picture and, unless hidden, its amount.
void criaCelulas(QWidget *conteudo, QList<CelulaMesa *> &celulas, const QList<LinhaVendaAberta> &linhas, bool ocultarValores);
// Lays the cells out for the grid's size.
AjusteGrade dispoeCelulas(QScrollArea *grade, QWidget *conteudo, const QList<CelulaMesa *> &celulas);
// The captions of closing, reopening, cancelling, releasing, renaming and joining for the kind shown.
void legendasPorTipo(bool comanda, QAction *fechar, QAction *reabrir, QAction *cancelar, QAction *liberar, QAction *titulo,
                     QAction *juntar);

class TfrmControleMesa : public core::TfrmModelo {
    Q_OBJECT
public:
    // 'M' opens the map on tables, anything else on comandas. Refusals (rights, cash register) show their
    // message and throw core::Abort.
    TfrmControleMesa(QWidget *owner, const QString &tipo);
    ~TfrmControleMesa() override;

    QScrollArea *DBCtrlGrid1 = nullptr;
    QRadioButton *rbMesa = nullptr, *rbComanda = nullptr;
    QLineEdit *edMesa = nullptr;
    QTimer *Timer1 = nullptr, *tmrConsumo = nullptr;

    QAction *acAberturaDeMesa, *acSelecMesaComanda, *acPrefechamento, *acFecharMesa, *acTranferenciaMesa, *acJuntarMesas,
        *acPagamentoAntecipado, *acReabrirMesa, *acCancelaMesa, *acReservarMesa, *acAlterarTituloMesa, *acAlteraPessoas,
        *acLimparMesa, *acMenu, *acBalcao, *acPDV, *acDelivery;

    QString sTipoConsumo;
    int vendaSelecionada = 0;
    int nroMesaSelecionada = 0;
    QString tipoVendaSelecionada;
    int iTempoSemConsumoM = TempoSemConsumo, iTempoSemConsumoC = TempoSemConsumo;
    bool acesso_mesa_usuario = false, acesso_comanda_usuario = false;

    // The rows shown (the kind's rows of the query of open sales) and the cells.
    const QList<LinhaVendaAberta> &linhas() const { return m_linhas; }
    const QList<CelulaMesa *> &celulas() const { return m_celulas; }
    int linhaAtual() const { return m_atual; }
    std::optional<LinhaVendaAberta> linhaSelecionada() const;
    AjusteGrade ajuste() const { return m_ajuste; }

    void rbMesaClick();
    void rbComandaClick();
    void DBCtrlGrid1Click(int linha);
    void edMesaReturn();
    // Rereads the query of open sales and returns to the row of the same number and kind.
    void Timer1Timer();
    void tmrConsumoTimer();
    // Fits the cells to the grid's size.
    void AjustaGrade();

    void acAberturaDeMesaExecute();
    void acSelecMesaComandaExecute();
    void acPrefechamentoExecute();
    void acFecharMesa1Execute();
    void acTranferenciaMesaExecute();
    void acJuntarMesasExecute();
    void acPagamentoAntecipadoExecute();
    void acReabrirMesaExecute();
    void acCancelaMesaExecute();
    void acReservarMesaExecute();
    void acAlterarTituloMesaExecute();
    void acAlteraPessoasExecute();
    void acLimparMesaExecute();
    void acMenuExecute();
    void acBalcaoExecute();
    void acPDVExecute();
    void acDeliveryExecute();

protected:
    void resizeEvent(QResizeEvent *ev) override;
    void showEvent(QShowEvent *ev) override;

private:
    ContextoMesa contexto();
    void filtraTipo(const QString &tipo);
    void atualiza();
    void desenha();
    void seleciona(int linha);
    void aplicaRegras();
    void entra(const QString &texto, const QString &tipo);
    void abreTela(const QString &classe, int numero = 0, const QString &texto = {});
    bool idle(const QString &tipo) const;

    ConfiguracaoMesa m_cfg;
    QList<LinhaVendaAberta> m_linhas;
    QList<CelulaMesa *> m_celulas;
    QWidget *m_conteudo = nullptr;
    int m_atual = -1;
    AjusteGrade m_ajuste;
    std::unique_ptr<TfrmControleMesaRelatorios> m_relatorios;
    // Idle minutes of the open sales of `sTipoConsumo`, by sale id.
    QHash<int, int> m_minutos;
    bool m_consumoAberto = false;
};

// The map while it is open (nullptr otherwise).
TfrmControleMesa *frmControleMesa();

} // namespace tables
