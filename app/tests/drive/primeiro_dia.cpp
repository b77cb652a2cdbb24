// A shop's first day as the README's list tells it, on a new database, through the ribbon and the program's own
// screens, with the program's wiring (app::Servicos): the company, the sale modules, the cash printer on a file, the
// tables with the service charge, the payment forms and the account of the credit form, the payment condition, a
// customer, a category, a unit and a product, the cash opening; then a counter sale, a table sale with its bill
// printed to a file and its service charge on the map and at the closing, and a credit sale whose instalment plan
// opens with the instalments of the payment condition and is confirmed as it opens. scripts/drive-x.sh
// runs it under Xvfb and keeps a picture of every screen and dialog in test-output/screens/primeiro_dia/; what it saw
// is written to primeiro_dia.txt there, and the printer file to conta-mesa.prn.
#include "app/Servicos.h"
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/FmScriptsSql.h"
#include "core/PasswordDigest.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoesConfig.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using Passo = std::function<void(QDialog *)>;

// Where the pictures and the account of the drive go.
QString pastaFotos()
{
    QString raiz = qEnvironmentVariable("VANTORA_SCREENSHOTS");
    if (raiz.isEmpty())
        raiz = QDir::current().filePath(QStringLiteral("test-output/screens"));
    const QString pasta = QDir(raiz).filePath(QStringLiteral("primeiro_dia"));
    QDir().mkpath(pasta);
    return pasta;
}

QString textoDe(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    return {};
}

// The control of a type whose caption is `texto` (mnemonic "&" left out).
template <class T>
T *porTexto(QWidget *raiz, const QString &texto)
{
    for (T *w : raiz->findChildren<T *>()) {
        QString t = textoDe(w);
        t.remove(QLatin1Char('&'));
        if (t.trimmed() == texto)
            return w;
    }
    return nullptr;
}

// Clicks the button whose caption is `texto`, as the user does.
void clica(QWidget *raiz, const QString &texto)
{
    auto *b = porTexto<QAbstractButton>(raiz, texto);
    ASSERT_NE(b, nullptr) << "no button " << texto.toStdString() << " on " << raiz->windowTitle().toStdString();
    ASSERT_TRUE(b->isEnabled()) << texto.toStdString() << " is disabled";
    b->click();
}

// The field of a form row whose label reads `rotulo`.
QWidget *campoDoRotulo(QWidget *raiz, const QString &rotulo)
{
    for (QFormLayout *f : raiz->findChildren<QFormLayout *>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            QLayoutItem *l = f->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem *c = f->itemAt(r, QFormLayout::FieldRole);
            auto *lb = l ? qobject_cast<QLabel *>(l->widget()) : nullptr;
            if (lb && lb->text().remove(QLatin1Char('&')).trimmed() == rotulo && c)
                return c->widget() ? c->widget()
                                   : (c->layout() && c->layout()->count() ? c->layout()->itemAt(0)->widget() : nullptr);
        }
    }
    return nullptr;
}

// The text of the label beside (right of) the label `rotulo` in its grid.
QString valorAoLado(QWidget *raiz, const QString &rotulo)
{
    QLabel *l = porTexto<QLabel>(raiz, rotulo);
    if (!l)
        return QStringLiteral("(no \"%1\")").arg(rotulo);
    for (QGridLayout *g : raiz->findChildren<QGridLayout *>()) {
        const int i = g->indexOf(l);
        if (i < 0)
            continue;
        int linha = 0, coluna = 0, rs = 0, cs = 0;
        g->getItemPosition(i, &linha, &coluna, &rs, &cs);
        if (QLayoutItem *v = g->itemAtPosition(linha, coluna + 1); v && qobject_cast<QLabel *>(v->widget()))
            return static_cast<QLabel *>(v->widget())->text().trimmed();
    }
    return {};
}

// The dialog service of the drive: messages answer as the scripted service does; each modal window is answered by
// the step waiting for a window of its class, in turn. A window nobody waits for is told and closed (rejected), and
// the step waiting stays waiting, so one unexpected window does not send the next steps to the wrong windows.
class DialogosRoteiro : public testsupport::ScriptedDialogs {
public:
    struct Espera {
        QString classe;
        std::function<int(QDialog *)> responde;
    };
    std::deque<Espera> esperas;
    QStringList inesperadas;

    int exec(QDialog *d) override
    {
        ScriptedDialogs::exec(d); // recorded (and, with no scripted answer there, nothing else)
        const QString classe = QString::fromLatin1(d->metaObject()->className());
        if (esperas.empty() || esperas.front().classe != classe) {
            inesperadas << classe + QStringLiteral(" \"") + d->windowTitle() + QLatin1Char('"');
            std::printf("drive: unexpected window %s \"%s\" (waiting for %s)\n", qPrintable(classe), qPrintable(d->windowTitle()),
                        esperas.empty() ? "none" : qPrintable(esperas.front().classe));
            return QDialog::Rejected;
        }
        const std::function<int(QDialog *)> responde = std::move(esperas.front().responde);
        esperas.pop_front();
        QPointer<QWidget> antes = QApplication::activeWindow();
        d->show();
        const int r = responde(d);
        d->hide();
        // The window under it takes the keyboard back, as when a modal window closes.
        if (antes && antes->isVisible()) {
            antes->activateWindow();
            QApplication::setActiveWindow(antes);
            (void)QTest::qWaitForWindowActive(antes, 5000);
        }
        return r;
    }
};

class Roteiro {
public:
    explicit Roteiro(DialogosRoteiro &d) : dialogos(d), pasta(pastaFotos())
    {
        for (const QString &f : QDir(pasta).entryList({QStringLiteral("*.png")}, QDir::Files))
            QFile::remove(QDir(pasta).filePath(f));
    }

    // The window takes the keyboard, as the one a user works in.
    static void ativa(QWidget *w)
    {
        w->raise();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowActive(w, 5000))
            std::printf("drive: %s did not become the active window\n", qPrintable(w->windowTitle()));
    }

    // A picture of a window as it shows now.
    void foto(QWidget *w, const QString &nome)
    {
        QApplication::processEvents();
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("%1-%2.png").arg(++fotos, 2, 10, QLatin1Char('0')).arg(nome));
        EXPECT_TRUE(w->grab().save(arquivo)) << arquivo.toStdString();
    }
    void nota(const QString &linha)
    {
        relato << linha;
        std::printf("drive: %s\n", qPrintable(linha));
    }
    // The messages shown since the last call, into the account.
    QStringList mensagensNovas()
    {
        QStringList novas;
        for (int i = visto; i < dialogos.shown().size(); ++i) {
            const testsupport::ShownDialog &s = dialogos.shown()[i];
            if (s.kind == testsupport::ShownDialog::Modal)
                nota(QStringLiteral("  window \"%1\" (%2)").arg(s.title, s.className));
            else {
                QString texto = s.text;
                texto.replace(QLatin1String("\r\n"), QLatin1String(" / ")).replace(QLatin1Char('\n'), QLatin1String(" / "));
                nota(QStringLiteral("  message \"%1\"").arg(texto));
                novas << s.text;
            }
        }
        visto = dialogos.shown().size();
        return novas;
    }

    // The next modal window: pictured as it opens, run through `passo`, pictured again before it closes.
    void janela(const QString &nome, const char *classe, Passo passo)
    {
        dialogos.esperas.push_back({QString::fromLatin1(classe), [this, nome, passo](QDialog *d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d, 30000));
            ativa(d);
            foto(d, nome);
            passo(d);
            if (d->isVisible())
                foto(d, nome + QStringLiteral("-fim"));
            return d->result();
        }});
    }
    // The windows a step waited for all came, and none came unasked; the account tells the others.
    void confere(const QString &passo)
    {
        for (const DialogosRoteiro::Espera &e : dialogos.esperas)
            ADD_FAILURE() << passo.toStdString() << ": no window " << e.classe.toStdString() << " came";
        for (const QString &i : dialogos.inesperadas) {
            nota(QStringLiteral("  unexpected window %1").arg(i));
            ADD_FAILURE() << passo.toStdString() << ": unexpected window " << i.toStdString();
        }
        dialogos.esperas.clear();
        dialogos.inesperadas.clear();
    }
    // The password confirmation of a right, answered with the user's own password.
    void senha(const QString &login, const QString &senha)
    {
        janela(QStringLiteral("senha"), "core::TfrmConfirmacaoSenha", [login, senha](QDialog *d) {
            auto *f = qobject_cast<core::TfrmConfirmacaoSenha *>(d);
            ASSERT_NE(f, nullptr);
            QTest::keyClicks(f->edUsuario, login);
            QTest::keyClicks(f->edSenha, senha);
            f->btConfirma->click();
        });
    }
    // The lookup: `texto` typed in its search box, the row whose column `coluna` holds `escolha` chosen.
    void busca(const QString &nome, const QString &texto, int coluna, const QString &escolha)
    {
        janela(nome, "core::TfrmBuscaRegistro", [texto, coluna, escolha](QDialog *d) {
            auto *b = qobject_cast<core::TfrmBuscaRegistro *>(d);
            ASSERT_NE(b, nullptr);
            QTest::keyClicks(b->edBusca, texto);
            QTest::keyClick(b->edBusca, Qt::Key_Return);
            int linha = -1;
            for (int r = 0; r < b->qrBusca->rowCount(); ++r)
                if (b->qrBusca->result().field(r, coluna).asString() == escolha)
                    linha = r;
            ASSERT_GE(linha, 0) << escolha.toStdString();
            b->cxGrid1->selectRow(linha);
            b->btConfirma->click();
        });
    }

    // A ribbon button: its tab shown and pictured, the button clicked, the screen it opens run through `passo`.
    void menu(core::TfrmMenu &m, const QString &aba, const QString &legenda, const QString &nome, const char *classe, Passo passo)
    {
        nota(QStringLiteral("%1 > %2").arg(aba, legenda));
        auto *abas = m.findChild<QTabWidget *>();
        ASSERT_NE(abas, nullptr);
        for (int i = 0; i < abas->count(); ++i)
            if (abas->tabText(i) == aba)
                abas->setCurrentIndex(i);
        ASSERT_EQ(abas->tabText(abas->currentIndex()), aba);
        QAbstractButton *b = m.botao(aba, legenda);
        ASSERT_NE(b, nullptr) << legenda.toStdString();
        ASSERT_TRUE(b->isVisible()) << legenda.toStdString() << " is hidden";
        janela(nome, classe, std::move(passo));
        const int antes = dialogos.shown().size();
        b->click();
        bool abriu = false;
        for (int i = antes; i < dialogos.shown().size(); ++i)
            abriu = abriu || dialogos.shown()[i].kind == testsupport::ShownDialog::Modal;
        EXPECT_TRUE(abriu) << legenda.toStdString() << " opened nothing";
        mensagensNovas();
        confere(legenda);
    }

    // A register's list from the ribbon: for each form, "Novo" opens it, `preenche` fills it and "Salvar" saves it.
    void cadastros(core::TfrmMenu &m, const QString &legenda, const QString &nome, const char *lista_, const char *formulario,
                   const QList<Passo> &formularios)
    {
        menu(m, QStringLiteral("2 - CADASTROS"), legenda, nome, lista_, [this, nome, formulario, formularios](QDialog *lista) {
            for (int i = 0; i < formularios.size(); ++i) {
                const Passo preenche = formularios[i];
                const QString janelaNome = QStringLiteral("%1-novo%2").arg(nome).arg(i + 1);
                janela(janelaNome, formulario, [this, preenche, janelaNome](QDialog *f) {
                    preenche(f);
                    foto(f, janelaNome + QStringLiteral("-preenchido"));
                    auto *salvar = f->findChild<QPushButton *>(QStringLiteral("btSalvar")); // "Salvar", "Salvar (F5)"
                    ASSERT_NE(salvar, nullptr);
                    salvar->click();
                    mensagensNovas();
                });
                auto *novo = porTexto<QPushButton>(lista, QStringLiteral("Novo"));
                ASSERT_NE(novo, nullptr);
                novo->click();
            }
            foto(lista, nome + QStringLiteral("-lista"));
        });
    }

    DialogosRoteiro &dialogos;
    QString pasta;
    int fotos = 0;
    int visto = 0;
    QStringList relato;
};

constexpr const char *SENHA_ADMIN = "Primeiro#Dia1";

class primeiro_dia : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(aplicacao.isValid());
        core::setAppDir(aplicacao.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        core::setConexao(&testsupport::db());
        core::RecProj() = core::Projeto{};
    }
    void TearDown() override
    {
        core::setFrmMenu(nullptr);
        core::setConexao(nullptr);
        core::setAppDir({});
    }
    QTemporaryDir aplicacao;
    DialogosRoteiro dialogos;
};

} // namespace

TEST_F(primeiro_dia, TheReadmesListToTheFirstSales)
{
    core::Connection &db = testsupport::db();
    // A new installation: the database as the upgrade leaves it, ADMIN with the password scripts/run.sh asked.
    ASSERT_TRUE(core::createInitialAdmin(db, core::GeraDigestSenha(QString::fromLatin1(SENHA_ADMIN))));
    app::Servicos servicos(db);
    Roteiro r(dialogos);
    const QString admin = QStringLiteral("ADMIN"), senha = QString::fromLatin1(SENHA_ADMIN);

    core::TfrmMenu menu;
    core::setFrmMenu(&menu);
    menu.abreBanco = [] { return true; };
    ASSERT_TRUE(menu.FormCreate());
    menu.resize(1366, 768);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));
    r.nota(QStringLiteral("login as ADMIN"));
    r.janela(QStringLiteral("login"), "core::TfrmLogin", [&](QDialog *d) {
        auto *l = qobject_cast<core::TfrmLogin *>(d);
        ASSERT_NE(l, nullptr);
        QTest::keyClicks(l->edUsuario, admin);
        QTest::keyClick(l->edUsuario, Qt::Key_Tab);
        QTest::keyClicks(l->edSenha, senha);
        QTest::keyClick(l->edSenha, Qt::Key_Return);
    });
    ASSERT_TRUE(menu.FormShow());
    r.mensagensNovas();
    r.confere(QStringLiteral("login"));
    EXPECT_GT(core::RecProj().iUsuario, 0);
    r.foto(&menu, QStringLiteral("menu-novo"));
    EXPECT_TRUE(menu.botao(QStringLiteral("1 - VENDAS"), QStringLiteral("MESA"))->isHidden());

    // 1-3. The company, the sale modules, "Vender sem Estoque", the service charge and the cash printer on a file.
    const QString arquivoCaixa = settings_print::ArquivoTesteImpressora(QStringLiteral("CAIXA"));
    r.senha(admin, senha);
    r.menu(menu, QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA"), QStringLiteral("CONFIGURAÇÃO PRINCIPAL"), QStringLiteral("configuracao"),
           "settings_print::TfrmConfiguracao", [&](QDialog *d) {
               auto *nav = d->findChild<QTreeWidget *>(QStringLiteral("nbNavegacao"));
               ASSERT_NE(nav, nullptr);
               // The page a navigation entry shows; its controls are looked for there only.
               auto *paginas = d->findChild<QStackedWidget *>(QStringLiteral("pgPrincipal"));
               ASSERT_NE(paginas, nullptr);
               const auto pagina = [&](const QString &grupo, const QString &categoria) {
                   for (QTreeWidgetItem *i : nav->findItems(categoria, Qt::MatchExactly | Qt::MatchRecursive))
                       if (i->parent() && i->parent()->text(0) == grupo) {
                           nav->setCurrentItem(i);
                           emit nav->itemClicked(i, 0);
                           r.foto(d, QStringLiteral("configuracao-") + categoria);
                           return;
                       }
                   ADD_FAILURE() << "no " << grupo.toStdString() << " > " << categoria.toStdString();
               };
               const auto texto = [&](const QString &rotulo, const QString &valor) {
                   auto *e = qobject_cast<QLineEdit *>(campoDoRotulo(paginas->currentWidget(), rotulo));
                   ASSERT_NE(e, nullptr) << rotulo.toStdString();
                   e->setFocus();
                   e->selectAll();
                   QTest::keyClicks(e, valor);
                   QTest::keyClick(e, Qt::Key_Tab);
               };
               const auto marca = [&](const QString &legenda) {
                   auto *c = porTexto<QCheckBox>(paginas->currentWidget(), legenda);
                   ASSERT_NE(c, nullptr) << legenda.toStdString();
                   if (!c->isChecked())
                       c->click();
                   EXPECT_TRUE(c->isChecked()) << legenda.toStdString();
               };
               pagina(QStringLiteral("Configurações Gerais"), QStringLiteral("Empresa"));
               texto(QStringLiteral("Razão Social"), QStringLiteral("RESTAURANTE BOM SABOR LTDA"));
               texto(QStringLiteral("Nome Fantasia"), QStringLiteral("BOM SABOR"));
               texto(QStringLiteral("CNPJ / CPF / Outros"), QStringLiteral("11222333000181"));
               texto(QStringLiteral("Endereço"), QStringLiteral("RUA DAS FLORES"));
               texto(QStringLiteral("Número"), QStringLiteral("100"));
               texto(QStringLiteral("Bairro"), QStringLiteral("CENTRO"));
               r.busca(QStringLiteral("cidade"), QStringLiteral("SAO PAULO"), 1, QStringLiteral("SÃO PAULO"));
               d->findChild<QPushButton *>(QStringLiteral("btBuscaCidade"))->click();
               r.foto(d, QStringLiteral("configuracao-Empresa-preenchida"));

               pagina(QStringLiteral("Configurações Gerais"), QStringLiteral("Geral"));
               for (const char *m : {"PERMITE ACESSO MESA / COMANDA", "PERMITE ACESSO AO PDV", "PERMITE ACESSO AO DELIVERY",
                                     "PERMITE ACESSO BALCÃO / BALCÃO TOUCH", "Vender sem Estoque"})
                   marca(QString::fromUtf8(m));
               // Left as a new terminal has it: "MESA" opens the older map.
               auto *versaoNova = porTexto<QCheckBox>(paginas->currentWidget(), QStringLiteral("Usar versão nova"));
               ASSERT_NE(versaoNova, nullptr);
               EXPECT_FALSE(versaoNova->isChecked());

               pagina(QStringLiteral("Vendas"), QStringLiteral("Mesas"));
               auto *taxa = qobject_cast<QComboBox *>(campoDoRotulo(paginas->currentWidget(), QStringLiteral("Cobrar taxa de serviço")));
               ASSERT_NE(taxa, nullptr);
               taxa->setCurrentText(QStringLiteral("Sim"));
               r.foto(d, QStringLiteral("configuracao-Mesas-taxa"));

               pagina(QStringLiteral("Equipamentos"), QStringLiteral("Impressoras"));
               auto *escPos = [&]() -> QRadioButton * {
                   auto *botao = d->findChild<QPushButton *>(QStringLiteral("btConfigurarCAIXA"));
                   for (QRadioButton *b : botao->parentWidget()->findChildren<QRadioButton *>())
                       if (b->text() == QStringLiteral("ESC/POS (Serial)")
                           && b->parentWidget()->objectName() == QStringLiteral("cxModoImpCaixa"))
                           return b;
                   return nullptr;
               }();
               ASSERT_NE(escPos, nullptr);
               escPos->click();
               r.janela(QStringLiteral("impressora-caixa"), "settings_print::TFrmPosPrinterConfig", [&](QDialog *p) {
                   auto *modelo = qobject_cast<QComboBox *>(campoDoRotulo(p, QStringLiteral("Modelo")));
                   auto *porta = qobject_cast<QComboBox *>(campoDoRotulo(p, QStringLiteral("Porta")));
                   ASSERT_TRUE(modelo && porta);
                   modelo->setCurrentText(QStringLiteral("ppEscPosEpson"));
                   const int arquivo = porta->findText(arquivoCaixa);
                   ASSERT_GE(arquivo, 0) << arquivoCaixa.toStdString();
                   porta->setCurrentIndex(arquivo);
                   r.foto(p, QStringLiteral("impressora-caixa-porta"));
                   p->accept();
               });
               d->findChild<QPushButton *>(QStringLiteral("btConfigurarCAIXA"))->click();
               if (auto *rolagem = qobject_cast<QScrollArea *>(d->findChild<QWidget *>(QStringLiteral("pgImpressao"))))
                   rolagem->ensureWidgetVisible(d->findChild<QPushButton *>(QStringLiteral("btConfigurarCAIXA")));
               r.foto(d, QStringLiteral("configuracao-Impressoras-caixa"));

               dialogos.answer(core::MsgResult::Yes); // "Confirma as alterações?"
               clica(d, QStringLiteral("Confirmar"));
           });
    EXPECT_TRUE(QFile::exists(settings_print::CaminhoLayoutImpressora(QStringLiteral("CAIXA"))));
    EXPECT_TRUE(core::LerBooleanConfig(QStringLiteral("TAXAADICIONAL"), core::CaminhoConfiguracaoTerminal(), false));
    EXPECT_TRUE(core::LerBooleanConfig(QStringLiteral("CKVENDERSEMESTOQUE"), core::CaminhoConfiguracaoTerminal(), false));
    r.foto(&menu, QStringLiteral("menu-com-modulos"));
    for (const char *modulo : {"MESA", "BALCÃO", "PDV", "DELIVERY"})
        EXPECT_FALSE(menu.botao(QStringLiteral("1 - VENDAS"), QString::fromUtf8(modulo))->isHidden()) << modulo;


    // Typing into a line edit as a user does: focus, the old text replaced, Tab to leave it.
    const auto digita = [](QWidget *campo, const QString &valor) {
        auto *e = qobject_cast<QLineEdit *>(campo);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, valor);
        QTest::keyClick(e, Qt::Key_Tab);
    };
    const auto rotulo = [&](QWidget *f, const QString &texto, const QString &valor) {
        QWidget *c = campoDoRotulo(f, texto);
        ASSERT_NE(c, nullptr) << texto.toStdString();
        digita(c, valor);
    };
    const auto filho = [](QWidget *f, const char *nome) {
        QWidget *w = f->findChild<QWidget *>(QLatin1String(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    };

    // 4. The tables.
    r.menu(menu, QStringLiteral("2 - CADASTROS"), QStringLiteral("MESAS"), QStringLiteral("mesas"), "tables::TfrmDetalhemesa", [&](QDialog *d) {
        clica(d, QStringLiteral("Novo"));
        digita(filho(d, "edNome"), QStringLiteral("MESA"));
        auto *inicial = qobject_cast<QSpinBox *>(filho(d, "edInicial"));
        auto *final = qobject_cast<QSpinBox *>(filho(d, "edFinal"));
        ASSERT_TRUE(inicial && final);
        inicial->setValue(1);
        final->setValue(10);
        r.foto(d, QStringLiteral("mesas-preenchido"));
        clica(d, QStringLiteral("Salvar"));
    });
    EXPECT_EQ(db.exec(QStringLiteral("select count(*) from mesa")).field(0, 0).asInt(), 10);

    // 5. The payment forms and the account of the credit form, the payment condition and a customer.
    r.cadastros(menu, QStringLiteral("CONTAS"), QStringLiteral("contas"), "registers::TfrmConsConta", "registers::TfrmDetalheConta",
                {[&](QDialog *f) { rotulo(f, QStringLiteral("Descrição"), QStringLiteral("VENDAS A PRAZO")); }});
    const int conta = db.exec(QStringLiteral("select max(id_conta) from conta")).field(0, 0).asInt();
    ASSERT_GT(conta, 0);
    r.cadastros(menu, QStringLiteral("FORMAS DE PAGAMENTO"), QStringLiteral("formas"), "registers::TfrmConsFormaPgto",
                "registers::TfrmDetalheFormaPgto",
                {[&](QDialog *f) { rotulo(f, QStringLiteral("Descrição"), QStringLiteral("DINHEIRO")); },
                 [&](QDialog *f) {
                     rotulo(f, QStringLiteral("Descrição"), QStringLiteral("FIADO"));
                     const auto abas = f->findChildren<QTabWidget *>();
                     for (QTabWidget *t : abas)
                         for (int i = 0; i < t->count(); ++i)
                             if (t->tabText(i) == QStringLiteral("Config. Crédito Loja(FIADO)"))
                                 t->setCurrentIndex(i);
                     clica(f, QStringLiteral("Tipo Fiado"));
                     rotulo(f, QStringLiteral("Conta"), QString::number(conta));
                 }});
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(for_002 || ':' || b_fiado || ':' || coalesce(id_conta, 0), ',' order by for_001) "
                                     "from formapgto"))
                  .field(0, 0)
                  .asString(),
              QStringLiteral("DINHEIRO:false:0,FIADO:true:%1").arg(conta));
    r.cadastros(menu, QStringLiteral("CONDIÇÕES DE PAGAMENTO"), QStringLiteral("condicoes"), "registers::TfrmConsCondicaoPagamento",
                "registers::TfrmDetalheCondicaoPagamento", {[&](QDialog *f) {
                    rotulo(f, QStringLiteral("Descrição"), QStringLiteral("30/60 DIAS"));
                    rotulo(f, QStringLiteral("Número de parcelas"), QStringLiteral("2"));
                    rotulo(f, QStringLiteral("Periodicidade em dias para venc."), QStringLiteral("30"));
                    clica(f, QStringLiteral("Gerar parcelas"));
                }});
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(dias_prazo::text, ',' order by nro_parcela) from condicaopagamentoparcela"))
                  .field(0, 0)
                  .asString(),
              QStringLiteral("30,60"));
    r.cadastros(menu, QStringLiteral("CLIENTES"), QStringLiteral("clientes"), "registers::TfrmConsCliente", "registers::TfrmDetalheCliente",
                {[&](QDialog *f) {
                    digita(filho(f, "edNome"), QStringLiteral("MARIA DA SILVA"));
                    // "BLOQUEAR FIADO AO ATINGIR LIMITE DE CRÉDITO" comes ticked: a credit sale needs a limit.
                    EXPECT_TRUE(porTexto<QCheckBox>(f, QStringLiteral("BLOQUEAR FIADO AO ATINGIR LIMITE DE CRÉDITO"))->isChecked());
                    digita(filho(f, "edLimite"), QStringLiteral("500,00"));
                }});
    const int cliente = db.exec(QStringLiteral("select max(cli_001) from clientes")).field(0, 0).asInt();
    ASSERT_GT(cliente, 0);

    // 6. The NCM table needs the internet: not downloaded here.
    r.nota(QStringLiteral("the NCM table is not downloaded (no internet here)"));

    // 7. A category, a unit and the products.
    r.cadastros(menu, QStringLiteral("CATEGORIA"), QStringLiteral("categoria"), "registers::TfrmConsCategoria",
                "registers::TfrmDetalheCategoria",
                {[&](QDialog *f) { rotulo(f, QStringLiteral("Descrição"), QStringLiteral("PRATOS")); }});
    r.cadastros(menu, QStringLiteral("UNIDADES"), QStringLiteral("unidades"), "registers::TfrmConsUnidade",
                "registers::TfrmDetalheUnidade", {[&](QDialog *f) {
                    rotulo(f, QStringLiteral("Unidade"), QStringLiteral("UNIDADE"));
                    rotulo(f, QStringLiteral("Sigla"), QStringLiteral("UN"));
                }});
    const auto produto = [&](const QString &descricao, const QString &preco) {
        return [&, descricao, preco](QDialog *f) {
            digita(filho(f, "edDescricao"), descricao);
            for (const char *lista : {"cbCategoria", "cbUnidade"}) {
                auto *cb = qobject_cast<QComboBox *>(filho(f, lista));
                ASSERT_NE(cb, nullptr);
                cb->setCurrentIndex(cb->count() - 1);
            }
            digita(filho(f, "edVenda"), preco);
        };
    };
    r.cadastros(menu, QStringLiteral("PRODUTOS"), QStringLiteral("produtos"), "registers::TfrmConsProduto", "registers::TfrmDetalheProduto",
                {produto(QStringLiteral("REFRIGERANTE LATA"), QStringLiteral("6,50")),
                 produto(QStringLiteral("FILE A PARMEGIANA"), QStringLiteral("62,90"))});
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(mat_004 || ' ' || mat_003 || ' ' || mat_008, ',' order by mat_001) from materiais"))
                  .field(0, 0)
                  .asString(),
              QStringLiteral("1 REFRIGERANTE LATA 6.50,2 FILE A PARMEGIANA 62.90"));

    // 8. The cash opening.
    r.senha(admin, senha);
    r.menu(menu, QStringLiteral("4 - CAIXA ATUAL"), QStringLiteral("ABERTURA DE CAIXA"), QStringLiteral("abertura-caixa"),
           "backoffice::TfrmCaixaAberturaFechamento", [&](QDialog *d) {
               rotulo(d, QStringLiteral("Dinheiro"), QStringLiteral("100,00"));
               r.foto(d, QStringLiteral("abertura-caixa-preenchida"));
               clica(d, QStringLiteral("Confirma"));
           });
    EXPECT_GT(core::RecProj().iIDCaixa, 0);


    // 9. The first counter sale: product 1 typed in "CÓDIGO" with Enter through the quantity and the note, the sale
    // finished with F6 and paid in cash.
    const auto itemBalcao = [&](QDialog *d, const QString &codigo) {
        auto *caixa = d->findChild<QLineEdit *>(QStringLiteral("edCodProduto"));
        ASSERT_NE(caixa, nullptr);
        caixa->setFocus();
        QTest::keyClicks(caixa, codigo);
        QTest::keyClick(caixa, Qt::Key_Return);
        r.mensagensNovas();
        for (const char *nome : {"edQuantidade", "edObservacaoItem"})
            if (auto *e = d->findChild<QLineEdit *>(QLatin1String(nome)); e && e->hasFocus())
                QTest::keyClick(e, Qt::Key_Return);
    };
    const auto fechamentoBalcao = [&](const QString &nome, const QString &forma, std::function<void()> depois) {
        r.janela(nome, "counter::TfrmPDVFechamento", [&, nome, forma, depois](QDialog *f) {
            auto *cb = f->findChild<QComboBox *>(QStringLiteral("cbFormaPgto1"));
            ASSERT_NE(cb, nullptr);
            cb->setCurrentIndex(cb->findText(forma));
            r.foto(f, nome + QStringLiteral("-forma"));
            if (depois)
                depois();
            clica(f, QStringLiteral("Confirma"));
            r.mensagensNovas();
        });
    };
    r.menu(menu, QStringLiteral("1 - VENDAS"), QStringLiteral("BALCÃO"), QStringLiteral("balcao"), "counter::TfrmVendaBalcao", [&](QDialog *d) {
        itemBalcao(d, QStringLiteral("1"));
        itemBalcao(d, QStringLiteral("2"));
        r.foto(d, QStringLiteral("balcao-itens"));
        fechamentoBalcao(QStringLiteral("balcao-fechamento"), QStringLiteral("DINHEIRO"), {});
        QTest::keyClick(d, Qt::Key_F6);
        r.foto(d, QStringLiteral("balcao-depois"));
        d->reject();
    });
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(ven_024 || ':' || sit_001 || ':' || ven_009, ',') from venda where ven_024 = 'B' "
                                     "and sit_001 = 1"))
                  .field(0, 0)
                  .asString(),
              QStringLiteral("B:1:69.40"));

    // 10. The first table on the map a new terminal opens (the older one): the number, then the codes (a number goes in
    // at once with quantity 1), Ctrl+Q for a quantity of 2, the bill with F5, the closing with F6.
    QString mapaServico;
    r.menu(menu, QStringLiteral("1 - VENDAS"), QStringLiteral("MESA"), QStringLiteral("mesa"), "tables::TfrmControleMesaV1", [&](QDialog *d) {
        EXPECT_STREQ(d->metaObject()->className(), "tables::TfrmControleMesaV1");
        auto *numero = d->findChild<QLineEdit *>(QStringLiteral("edMesa"));
        auto *codigo = d->findChild<QLineEdit *>(QStringLiteral("edCodProduto"));
        ASSERT_TRUE(numero && codigo);
        numero->setFocus();
        QTest::keyClicks(numero, QStringLiteral("1"));
        QTest::keyClick(numero, Qt::Key_Return);
        r.mensagensNovas();
        for (const char *c : {"2", "1"}) {
            codigo->setFocus();
            QTest::keyClicks(codigo, QLatin1String(c));
            QTest::keyClick(codigo, Qt::Key_Return);
        }
        r.foto(d, QStringLiteral("mesa-itens"));
        r.mensagensNovas();
        const QString itens = QStringLiteral("select string_agg(mat_001 || ':' || ite_002, ',' order by ite_001) from vendaitem i join venda v "
                                             "on v.ven_001 = i.ven_001 and v.emp_001 = i.emp_001 where v.ven_024 = 'M' and i.sit_001 = 4");
        EXPECT_EQ(db.exec(itens).field(0, 0).asString(), QStringLiteral("2:1.000,1:1.000")) << "a number goes in at once, quantity 1";
        // Ctrl+Q: the refrigerant's quantity, after the password of the right.
        r.senha(admin, senha);
        r.janela(QStringLiteral("mesa-quantidade"), "tables::TfrmControleMesaItensAcoes", [&](QDialog *q) {
            auto *grade = q->findChild<QTableWidget *>();
            ASSERT_NE(grade, nullptr);
            for (int i = 0; i < grade->rowCount(); ++i)
                for (int k = 0; k < grade->columnCount(); ++k)
                    if (grade->item(i, k) && grade->item(i, k)->text().contains(QStringLiteral("REFRIGERANTE")))
                        grade->setCurrentCell(i, k);
            auto *qtd = q->findChild<QLineEdit *>(QStringLiteral("edQuantidade"));
            ASSERT_NE(qtd, nullptr);
            digita(qtd, QStringLiteral("2"));
            clica(q, QStringLiteral("Confirma"));
        });
        QTest::keyClick(d, Qt::Key_Q, Qt::ControlModifier);
        r.mensagensNovas();
        r.foto(d, QStringLiteral("mesa-quantidade-2"));
        EXPECT_EQ(db.exec(itens).field(0, 0).asString(), QStringLiteral("2:1.000,1:2.000"));
        mapaServico = valorAoLado(d, QStringLiteral("Valor Serviço:"));
        r.nota(QStringLiteral("  the map shows \"Valor Serviço: %1\"").arg(mapaServico));

        // F5: the bill, on the cash printer (the file).
        const auto confirmaMesa = [&](const QString &nome) {
            r.janela(nome, "tables::TfrmFechamentoMesaComanda",
                     [](QDialog *f) { clica(f, QStringLiteral("Confirma")); });
        };
        confirmaMesa(QStringLiteral("mesa-pre-fechamento"));
        QTest::keyClick(d, Qt::Key_F5);
        r.mensagensNovas();
        r.foto(d, QStringLiteral("mesa-conta-impressa"));
        {
            QFile bobina(arquivoCaixa);
            ASSERT_TRUE(bobina.open(QIODevice::ReadOnly)) << arquivoCaixa.toStdString();
            const QByteArray conta = bobina.readAll();
            r.nota(QStringLiteral("  the bill went to %1 (%2 bytes)").arg(arquivoCaixa).arg(conta.size()));
            // 6,50 x 2 + 62,90 = 75,90, and its 10 %.
            for (const char *parte : {"\x1b\x40", "FILE A PARMEGIANA", "REFRIGERANTE LATA", "75,90", "7,59", "83,49"})
                EXPECT_TRUE(conta.contains(parte)) << parte;
            QFile::remove(QDir(r.pasta).filePath(QStringLiteral("conta-mesa.prn")));
            QFile::copy(arquivoCaixa, QDir(r.pasta).filePath(QStringLiteral("conta-mesa.prn")));
        }

        // F6: the closing, paid in cash.
        confirmaMesa(QStringLiteral("mesa-fechar"));
        r.janela(QStringLiteral("mesa-fechamento"), "tables::TfrmControleMesaFechamento", [&](QDialog *f) {
            auto *taxa = f->findChild<QLabel *>(QStringLiteral("lbTaxa"));
            auto *nao = f->findChild<QCheckBox *>(QStringLiteral("ckNaoCobrarTaxa"));
            ASSERT_TRUE(taxa && nao);
            r.nota(QStringLiteral("  the closing shows \"Taxa de Serviço (+): %1\", \"Não cobrar taxa 10% do garçom\" %2")
                       .arg(taxa->text(), nao->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked")));
            EXPECT_EQ(taxa->text(), QStringLiteral("7,59"));
            EXPECT_FALSE(nao->isChecked());
            // The older map shows the charge the closing takes (its "Valor Serviço:").
            EXPECT_TRUE(!mapaServico.isEmpty() && mapaServico.endsWith(taxa->text()))
                << "the map shows \"Valor Serviço: " << mapaServico.toStdString() << "\", the closing " << taxa->text().toStdString();
            auto *dinheiro = f->findChild<QPushButton *>(QStringLiteral("btDinheiro"));
            ASSERT_NE(dinheiro, nullptr);
            dinheiro->click();
            r.foto(f, QStringLiteral("mesa-fechamento-pago"));
            // The fiscal choice: a shop without NFC-e or SAT set up prints the non-fiscal receipt.
            r.janela(QStringLiteral("mesa-menu-fiscal"), "fiscal::TfrmChamaFiscal", [](QDialog *m) {
                // The mark above "IMPRESSORA (2)" (its caption itself is no button).
                auto *impressora = m->findChild<QPushButton *>(QStringLiteral("imgImpressora"));
                ASSERT_NE(impressora, nullptr);
                EXPECT_NE(porTexto<QPushButton>(impressora->parentWidget(), QStringLiteral("IMPRESSORA (2)")), nullptr);
                impressora->click();
            });
            clica(f, QStringLiteral("Confirma"));
            r.mensagensNovas();
        });
        QTest::keyClick(d, Qt::Key_F6);
        r.mensagensNovas();
        r.foto(d, QStringLiteral("mesa-depois"));
        d->reject();
    });
    QFile bobina(arquivoCaixa);
    ASSERT_TRUE(bobina.open(QIODevice::ReadOnly)) << arquivoCaixa.toStdString();
    r.nota(QStringLiteral("  after the closing the printer file holds %1 bytes").arg(bobina.size()));
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(ven_024 || ':' || sit_001, ',') from venda where ven_024 = 'M'")).field(0, 0).asString(),
              QStringLiteral("M:1"));

    // 11. A credit sale: a counter sale closed on the credit form, the customer chosen, the instalment plan of the
    // payment condition confirmed.
    r.menu(menu, QStringLiteral("1 - VENDAS"), QStringLiteral("BALCÃO"), QStringLiteral("fiado"), "counter::TfrmVendaBalcao", [&](QDialog *d) {
        itemBalcao(d, QStringLiteral("2"));
        fechamentoBalcao(QStringLiteral("fiado-fechamento"), QStringLiteral("FIADO"), [&] {
            r.busca(QStringLiteral("fiado-cliente"), QStringLiteral("MARIA"), 1, QStringLiteral("MARIA DA SILVA"));
            r.janela(QStringLiteral("fiado-parcelas"), "counter::TfrmVendaFiadoCrediario", [&](QDialog *p) {
                // As it opens: the payment condition chosen with its instalments; one "Confirmar" closes it.
                r.foto(p, QStringLiteral("fiado-parcelas-geradas"));
                clica(p, QStringLiteral("Confirmar"));
                EXPECT_EQ(r.mensagensNovas(), QStringList());
            });
        });
        QTest::keyClick(d, Qt::Key_F6);
        d->reject();
    });
    EXPECT_EQ(db.exec(QStringLiteral("select string_agg(valor::text || '@' || (data_vencimento::date - current_date), ',' order by "
                                     "data_vencimento) from creceber where id_cliente = :c"),
                      core::Params{{QStringLiteral("c"), cliente}})
                  .field(0, 0)
                  .asString(),
              QStringLiteral("31.45@30,31.45@60"));

    // The account of the drive.
    QFile relato(QDir(r.pasta).filePath(QStringLiteral("primeiro_dia.txt")));
    ASSERT_TRUE(relato.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    QTextStream(&relato) << r.relato.join(QLatin1Char('\n')) << '\n';
}
