// The delivery order editor's items on the real database: typed codes, scale labels and weighing, the price
// rules and limits, fractional items, cancelled items and copies of earlier orders, with failures in the middle
// of the multi-row writes.
#include "detalhe_apoio.h"

#include "delivery/RegrasDetalheVenda.h"
#include "delivery/uControleDeliveryVendaAnterior.h"
#include "platform/DAZuInStore.h"
#include "core/ResultModel.h"
#include "core/uBuscaRegistro.h"
#include "tables/uControleMesaItensAcoes.h"
#include "testsupport/FakeBalanca.h"

#include <QTableView>
#include <QTest>

using namespace detalhe;
using testsupport::FakeBalanca;

namespace {

// Drives the editor as an operator would: a code goes into the product box, the exit handler looks
// it up, the insert button saves it, and the stored rows are read back. In the texts compared
// through itens(), each row reads item number, product, quantity, unit price, total, composition
// group and status, with rows joined by a semicolon. "2|802|0.500|40.0000|20.00|1|4" is item 2,
// half of product 802 at 40.00, charged 20.00, in group 1, status 4. Group 0 is an item outside
// any composition.
class ItensDelivery : public Fixture {
protected:
    // Calls the exit handler directly, so the lookup doesn't depend on the test window gaining or
    // losing focus. On success the product stays loaded in qrBuscaItem; nothing is saved until
    // btInserir is clicked.
    static void digita(Editor &f, const QString &codigo)
    {
        f.edCodProduto->clear();
        f.edCodProduto->setText(codigo);
        core::guarded([&] { f.edCodProdutoExit(); });
    }
    // A typed item inserted at once.
    static void insere(Editor &f, const QString &codigo)
    {
        digita(f, codigo);
        f.btInserir->click();
    }
    // One half of a composed item, as the composition dialog would hand it back. preco is the
    // price of a whole portion and fracao the share this half is charged, so sabor(802, "40.00",
    // "20.00") is 0.5 x 40.00. The caller must keep the two consistent, since nothing here derives
    // one from the other.
    static tables::ItemFracionado sabor(int id, const char *preco, const char *fracao)
    {
        tables::ItemFracionado i;
        i.id_material = id;
        i.quantidade = Q("0.5");
        i.valor_unit = M(preco);
        i.valor_fracionado = M(fracao);
        i.cod_impressora = 2;
        return i;
    }
    // The earlier orders' dialog: marks the listed source items and confirms (nothing listed: confirms as is,
    // then leaves).
    void marca(QVector<QPair<int, int>> itens)
    {
        // Only registers the answer, so marca() has to be called before the click that opens the
        // dialog. The list is captured by value because the lambda runs after marca() has
        // returned.
        dialogos.answerDialog([itens](QDialog *d) {
            auto *f = dynamic_cast<delivery::TfrmControleDeliveryVendaAnterior *>(d);
            // Another kind of dialog is answered with 0 and nothing gets marked, so a wrong dialog
            // shows up as missing rows in the test's own checks.
            if (!f)
                return 0;
            for (const auto &i : itens)
                f->marca(i.first, i.second);
            f->btConfirma->click();
            // Tag becomes 1 only when the confirmation is accepted. With nothing marked the dialog
            // stays open, and without this cancel the modal call would never return to the test.
            if (f->Tag != 1)
                f->btCancelar->click();
            return f->Tag;
        });
    }
};

} // namespace

TEST_F(ItensDelivery, CodigosDigitadosEEtiquetas)
{
    // These three widths fix the label layout that etiqueta builds: 13 characters in all, a
    // leading 2, then a product code of 6 digits.
    chaves::EDBALANCALARGURACODIGOBARRAS.gravar(13);
    chaves::EDBALANCALARGURACODIGOPRODUTO.gravar(6);
    chaves::EDBALANCACODIGOBARRASDIGITOINICIAL.gravar(2);
    // Builds a label of 13 digits: the leading 2, the code 000123, five digits of value and the
    // EAN-13 check digit over the first twelve. The check digit is computed, so a new case needs
    // only its five value digits.
    const auto etiqueta = [](const char *valor) -> QString {
        const QString doze = QStringLiteral("2000123") + QLatin1String(valor);
        return doze + QString::number(platform::DigitoEAN13(doze));
    };
    // A produto of 0 marks a refused code: quantidade is then null and must not be read, and
    // mensagem holds the single message expected.
    struct Caso {
        QString codigo;
        int produto; // 0: none
        const char *quantidade;
        const char *mensagem;
    } casos[] = {
        {QStringLiteral("3*123"), 123, "3", nullptr},
        {QStringLiteral("0,5*123"), 123, "0.5", nullptr},
        {QStringLiteral(" 123 "), 123, "1", nullptr},
        {QStringLiteral("x*123"), 0, nullptr, "Informações inválidas!"},
        {etiqueta("01234"), 123, "1.234", nullptr},
        {etiqueta("00002"), 123, "2", nullptr}, // a "UN" product: the label carries a count
        {QStringLiteral("777"), 0, nullptr, "Produto não encontrado!"}, // another company's code
        {QStringLiteral("9999"), 0, nullptr, "Produto não encontrado!"},
    };
    auto f = novo(CLI_BAIRRO_TAXA);
    // All cases share one form, so each also runs against what the previous one left behind. The
    // messages are cleared first, otherwise an earlier refusal would be counted in the next case.
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.codigo.toStdString());
        dialogos.clear();
        digita(*f, k.codigo);
        if (k.produto) {
            ASSERT_TRUE(f->qrBuscaItem);
            EXPECT_EQ(f->qrBuscaItem->id_material, k.produto);
            EXPECT_EQ(f->qrBuscaItem->quantidade, Q(k.quantidade));
            EXPECT_TRUE(mensagens().isEmpty());
        } else {
            // A refused code must also drop the product loaded before it. "x*123" comes right
            // after " 123 ", which had loaded product 123, so a leftover item would fail here.
            EXPECT_FALSE(f->qrBuscaItem);
            EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(k.mensagem)});
        }
    }
    // The entry writes nothing by itself.
    EXPECT_EQ(itens(f->id_venda), QString());
}

TEST_F(ItensDelivery, LimitesDeQuantidadeEValor)
{
    // The user's permission and the setting are both in place before the form opens, and the
    // assertion on edValor confirms that the price box came up enabled. The price cases below type
    // into that box.
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    chaves::CKHABILITARALTERARVALORUNITARIODL.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    ASSERT_TRUE(f->edValor->isEnabled());
    // The cases sit on both sides of the quantity limit: 999999 goes in and 1000000 is refused.
    // Zero and an empty box get the same message as a value that is too large. A null mensagem
    // means the item is accepted.
    struct Caso {
        const char *quantidade, *valor, *mensagem;
    } casos[] = {
        {"1000000", "5", "Quantidade inválida!"},
        {"0", "5", "Quantidade inválida!"},
        {"", "5", "Quantidade inválida!"},
        {"1", "100000000", "Valor unitário inválido!"},
        {"1", "0", "Valor unitário inválido!"},
        {"1", "", "Valor unitário inválido!"},
        {"999999", "5", nullptr},
    };
    // The accepted case must stay last. Every refused case expects the order to have no items at
    // all, which would no longer hold once one had been inserted.
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.quantidade);
        dialogos.clear();
        digita(*f, QStringLiteral("123"));
        f->edQuantidade->setText(QLatin1String(k.quantidade));
        f->edValor->setText(QLatin1String(k.valor));
        f->btInserir->click();
        if (k.mensagem) {
            EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(k.mensagem)});
            EXPECT_EQ(itens(f->id_venda), QString());
        } else {
            EXPECT_TRUE(mensagens().isEmpty());
            // 999999 x 5.00 = 4999995.00, so the largest quantity also has to pass through the
            // total without losing digits.
            EXPECT_EQ(itens(f->id_venda), QStringLiteral("1|123|999999.000|5.0000|4999995.00|0|4"));
        }
    }
}

TEST_F(ItensDelivery, QuantidadeOuValorQueNaoSeLeERecusadoComONomeDoCampoENadaSeGrava)
{
    db().execRaw(QStringLiteral("update usuarios set b_alteracao_precou_venda = true where usu_001 = 1"));
    chaves::CKHABILITARALTERARVALORUNITARIODL.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    ASSERT_TRUE(f->edValor->isEnabled());
    // Besides letters, doubled commas and negatives, each box gets one decimal place too many:
    // "0,0005" has four for a quantity kept to three, and "0,005" has three for a price. They are
    // refused rather than rounded, since rounding would silently save another value.
    struct Caso {
        bool quantidade; // the box typed into: "Qtde." or "Valor"
        const char *texto;
    } casos[] = {
        {true, "abc"}, {true, "1,2,3"}, {true, "-5"}, {true, "0,0005"},
        {false, "abc"}, {false, "1,2,3"}, {false, "-5"}, {false, "0,005"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.quantidade ? "Qtde. " : "Valor ") + k.texto);
        digita(*f, QStringLiteral("123"));
        ASSERT_TRUE(f->qrBuscaItem);
        core::CampoNumero *ed = k.quantidade ? f->edQuantidade : f->edValor;
        const QString campo = k.quantidade ? QStringLiteral("\"Qtde.\"") : QStringLiteral("\"Valor\"");
        dialogos.clear();
        ed->setText(QString::fromUtf8(k.texto));
        if (k.quantidade) {
            // setText doesn't run this handler on the test's behalf with any certainty, so it is
            // called by hand. It has to stay quiet because a half-typed number is normal while the
            // operator is still typing.
            f->edQuantidadeChange(); // typing it changes nothing and says nothing
            EXPECT_TRUE(mensagens().isEmpty());
        } else {
            // Setting the text from code doesn't emit editingFinished, so the signal is sent by
            // hand to stand for leaving the box. The message is then cleared, so that the single
            // one counted after the click comes from the insert.
            Q_EMIT f->edValor->editingFinished(); // leaving the box refuses it
            ASSERT_EQ(mensagens().size(), 1);
            EXPECT_TRUE(mensagens()[0].contains(campo)) << mensagens()[0].toStdString();
            dialogos.clear();
        }
        // The unreadable text never reaches the loaded item, which keeps the quantity 1 and the
        // price 5.00 it had from the lookup.
        EXPECT_EQ(f->qrBuscaItem->quantidade, Q("1"));
        EXPECT_EQ(f->qrBuscaItem->valor_unit, M("5.00"));
        f->btInserir->click();
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens()[0].contains(campo)) << mensagens()[0].toStdString();
        // Separates this refusal from the limit messages "Quantidade inválida!" and "Valor
        // unitário inválido!": text that can't be read has to name its box instead.
        EXPECT_FALSE(mensagens()[0].contains(QStringLiteral("inválid"))) << mensagens()[0].toStdString();
        EXPECT_EQ(ed->text(), QString::fromUtf8(k.texto));
        EXPECT_TRUE(f->qrBuscaItem); // the product stays loaded to be corrected
        EXPECT_EQ(itens(f->id_venda), QString());
    }
    // Corrected, it goes in; a quantity typed with the code still counts.
    f->edQuantidade->setText(QStringLiteral("2,5"));
    // The price box still holds the refused "0,005" from the last case, so the label is worked out
    // from the price kept in the item: 2.5 x 5.00 = 12.50.
    f->edQuantidadeChange();
    EXPECT_EQ(f->lbTotalItem->text(), QStringLiteral("12,50"));
    // With the corrected price the row is saved as 2.5 x 4.80 = 12.00.
    f->edValor->setText(QStringLiteral("4,80"));
    Q_EMIT f->edValor->editingFinished();
    f->btInserir->click();
    // A new lookup starts again from the product's own price, so the 4.80 typed for the first item
    // doesn't carry over: 0.5 x 5.00 = 2.50.
    digita(*f, QStringLiteral("0,5*123"));
    EXPECT_EQ(f->edQuantidade->text(), QStringLiteral("0,500"));
    f->btInserir->click();
    EXPECT_EQ(itens(f->id_venda), QStringLiteral("1|123|2.500|4.8000|12.00|0|4;2|123|0.500|5.0000|2.50|0|4"));
}

TEST_F(ItensDelivery, PrecosDoItem)
{
    // Covers how the price rules interact on one order. The items are inserted in a fixed sequence
    // and then read back by ite_001, so adding or moving an insert changes the numbers in the
    // queries below.
    chaves::CKEXIGIR70PCVALORUNITDELIVERY.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    const int v = f->id_venda;
    // 70 %: half a portion costs 70 % of the full price.
    digita(*f, QStringLiteral("0,5*500"));
    ASSERT_TRUE(f->qrBuscaItem);
    // The rule raises the unit price instead of the total: 0.5 x 70.00 = 35.00, which is 70 % of a
    // full price of 50.00. The row therefore still satisfies quantity x unit price = total, and
    // b_70pc_valor_unit records that the rule was applied.
    EXPECT_EQ(f->qrBuscaItem->valor_unit, M("70.00"));
    f->btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, ite_005, ite_004, b_70pc_valor_unit, ite_011, ite_008, ite_012, sit_001 "
                                    "from vendaitem where ven_001 = %1 and ite_001 = 1")
                         .arg(v)),
              QStringLiteral("70.0000|35.00|35.0000|t|N|N|N|4"));
    // The promotion: 10 % off, the undiscounted total kept in ite_004.
    insere(*f, QStringLiteral("2*600"));
    // 2 x 10.00 = 20.00 stays in ite_004, and the 2.00 in desconto brings ite_005 down to 18.00.
    // The 70 % flag stays false here although the setting is on.
    EXPECT_EQ(linhas(QStringLiteral("select ite_003, desconto, ite_005, ite_004, b_70pc_valor_unit from vendaitem where ven_001 = %1 "
                                    "and ite_001 = 2")
                         .arg(v)),
              QStringLiteral("10.0000|2.00|18.00|20.0000|f"));
    // The happy hour wins over the price picker.
    seletores.produtosPreco.clear();
    digita(*f, QStringLiteral("400"));
    EXPECT_EQ(f->qrBuscaItem->valor_unit, M("8.00"));
    EXPECT_TRUE(seletores.produtosPreco.isEmpty());
    // A size: its name and price; the price picker follows unless prices are chosen with the size.
    seletores.escolheTamanho(QStringLiteral("P"));
    // Product 400 was looked up but never inserted, and this lookup replaces it. That is why the
    // pizza becomes item 3 and not item 4. The size has to be chosen beforehand, because the
    // lookup itself asks for it.
    digita(*f, QStringLiteral("200"));
    EXPECT_EQ(f->qrBuscaItem->valor_unit, M("30.00"));
    EXPECT_EQ(f->qrBuscaItem->descricao, QStringLiteral("PIZZA (PEQUENO)"));
    // Exactly one entry, for product 200, shows that the price picker was asked once after the
    // size and that product 400 added nothing.
    EXPECT_EQ(seletores.produtosPreco, QVector<int>{200});
    f->btInserir->click();
    EXPECT_EQ(linhas(QStringLiteral("select tamanho, b_venda_tamanho, ite_003 from vendaitem where ven_001 = %1 and ite_001 = 3").arg(v)),
              QStringLiteral("P|t|30.0000"));
    // The order's totals follow: 35 + 18 + 30 items, fee 5.
    EXPECT_EQ(f->qrVenda->total_itens, M("83.00"));
    EXPECT_EQ(f->qrVenda->total_venda, M("88.00"));
    EXPECT_EQ(f->lbTotalItens->text(), QStringLiteral("Total de 3 itens"));
}

TEST_F(ItensDelivery, PesoDaBalancaComTaraEErros)
{
    // The fake scale supplies the serial port name written to the settings, so it is created
    // before the form and has to outlive it.
    FakeBalanca balanca;
    chaves::CKUTILIZABALANCA.gravar(true);
    chaves::CBBALANCAMODELO.gravar(1);
    chaves::CBBALANCAPORTASERIAL.gravar(balanca.porta());
    chaves::EDBALANCATIMEOUT.gravar(30000);
    const QString detalhes = QStringLiteral("Não foi possível obter o peso da balança. Detalhes:\r\n");
    const QString verifique = QStringLiteral(" Verifique se a balança está ligada e conectada ao computador e se as configurações estão corretas.");
    // The weight is in grams and the expected quantity in kilograms, less the tare of 0.100: 850 g
    // gives 0.850 - 0.100 = 0.750. At 50 g the subtraction would give -0.050, so the tare is left
    // out and 0.050 is kept. A null peso marks a reading that must be refused. Zero weight and
    // silence share one message.
    struct Caso {
        FakeBalanca::Modo modo;
        int gramas;
        const char *peso;
        QString mensagem;
    } casos[] = {
        {FakeBalanca::Modo::Peso, 850, "0.750", {}}, // tare 0.100
        {FakeBalanca::Modo::Peso, 50, "0.050", {}},  // below the tare: the weight itself
        {FakeBalanca::Modo::Peso, 0, nullptr,
         detalhes + QStringLiteral("Time out. A balança não respondeu a tempo ou não foi detectado peso (peso zero)")},
        {FakeBalanca::Modo::Silencio, 0, nullptr,
         detalhes + QStringLiteral("Time out. A balança não respondeu a tempo ou não foi detectado peso (peso zero)")},
        {FakeBalanca::Modo::Instavel, 0, nullptr, detalhes + QStringLiteral("Peso instável. Faça outra leitura")},
        {FakeBalanca::Modo::Negativo, 0, nullptr, detalhes + QStringLiteral("Peso negativo")},
        {FakeBalanca::Modo::Lixo, 0, nullptr, detalhes + QStringLiteral("Erro de comunicação!") + verifique},
        {FakeBalanca::Modo::Sobrepeso, 0, nullptr, detalhes + QStringLiteral("Sobrepeso")},
    };
    auto f = novo(CLI_BAIRRO_TAXA);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.gramas);
        dialogos.clear();
        // The reply is prepared before the code is typed, because the lookup of a weighed product
        // reads the scale straight away.
        balanca.responde(k.modo, k.gramas);
        // Only the silent scale waits out the time-out, which is then what is tested.
        f->cfg.timeOutBalanca = k.modo == FakeBalanca::Modo::Silencio ? 300 : 30000;
        // The note is filled in so that the failing cases can show it being wiped. After a failed
        // reading the code, the note and the loaded product all have to be gone, leaving the entry
        // ready for a new attempt.
        f->edObservacaoItem->setPlainText(QStringLiteral("nota"));
        digita(*f, QStringLiteral("300"));
        if (k.peso) {
            ASSERT_TRUE(f->qrBuscaItem);
            EXPECT_EQ(f->qrBuscaItem->quantidade, Q(k.peso));
            // A weighed quantity can't be typed over, so the box is locked as long as the item
            // comes from the scale.
            EXPECT_FALSE(f->edQuantidade->isEnabled());
            EXPECT_TRUE(mensagens().isEmpty());
        } else {
            EXPECT_FALSE(f->qrBuscaItem);
            EXPECT_TRUE(f->edCodProduto->text().isEmpty());
            EXPECT_TRUE(f->edObservacaoItem->toPlainText().isEmpty());
            EXPECT_EQ(mensagens(), QStringList{k.mensagem});
        }
    }
    // The readings leave a log with one file per day, named by date as ddMMyyyy: on 20/11/2026 it
    // would be Balanca_20112026.log. It is looked for under the test's own directory.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Log/Balanca/Balanca_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) +
                              QStringLiteral(".log")));
}

TEST_F(ItensDelivery, FracionadoPeloMaiorValor)
{
    // Both settings are on before the form opens, and the composition dialog has to receive them:
    // the request recorded further down is checked for item_maior_valor and setenta_pc.
    chaves::CKFACIONADOMAIORVALORDELIVERY.gravar(true);
    chaves::CKFRACIONADO70PCCATDIFFDELIVERY.gravar(true);
    auto f = novo(CLI_BAIRRO_TAXA);
    insere(*f, QStringLiteral("123"));
    // The first composition is abandoned, and the order must still hold only the plain item. The
    // request is recorded all the same, which is why two are expected and the confirmed one is at
    // index 1.
    composicao.deixa();
    f->acFracionado();
    EXPECT_EQ(itens(f->id_venda), QStringLiteral("1|123|1.000|5.0000|5.00|0|4"));
    composicao.confirma({sabor(802, "40.00", "20.00"), sabor(803, "50.00", "25.00")});
    f->acFracionado();
    ASSERT_EQ(composicao.pedidos.size(), 2);
    EXPECT_TRUE(composicao.pedidos[1].item_maior_valor);
    EXPECT_TRUE(composicao.pedidos[1].setenta_pc);
    EXPECT_EQ(composicao.pedidos[1].contexto.tela, tables::ContextoPreco::Delivery);
    // Under the highest-value rule the cheaper part is charged nothing (20.00 becomes 0.00) and
    // the dearer one keeps its 25.00. Both rows stay, with their own unit prices, joined by group
    // 1.
    EXPECT_EQ(itens(f->id_venda), QStringLiteral("1|123|1.000|5.0000|5.00|0|4;"
                                                 "2|802|0.500|40.0000|0.00|1|4;3|803|0.500|50.0000|25.00|1|4"));
    // Without the rule each part keeps its share; a second composition takes the next group.
    chaves::CKFACIONADOMAIORVALORDELIVERY.gravar(false);
    // A second form is opened after the setting is switched off, which also gives a fresh order
    // whose items and groups start from 1 again.
    auto g = novo(CLI_BAIRRO_TAXA);
    composicao.confirma({sabor(802, "40.00", "20.00"), sabor(803, "50.00", "25.00")});
    g->acFracionado();
    composicao.confirma({sabor(801, "32.00", "16.00"), sabor(801, "32.00", "16.00")});
    g->acFracionado();
    // The two 801 halves are the same product twice and still make two rows, so parts aren't
    // merged by product. The total is 20.00 + 25.00 + 16.00 + 16.00 = 77.00.
    EXPECT_EQ(itens(g->id_venda), QStringLiteral("1|802|0.500|40.0000|20.00|1|4;2|803|0.500|50.0000|25.00|1|4;"
                                                 "3|801|0.500|32.0000|16.00|2|4;4|801|0.500|32.0000|16.00|2|4"));
    EXPECT_EQ(g->qrVenda->total_itens, M("77.00"));
}

TEST_F(ItensDelivery, FalhaNoMeioDoFracionadoNaoGravaNada)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    insere(*f, QStringLiteral("123"));
    // The snapshot is taken with the plain item already saved, so the comparison also shows that
    // earlier items survive the failure.
    const QString antes = tudo(f->id_venda);
    // Set up only after the plain item is in, so that it strikes the second part of the
    // composition. The first part has been written by then, and the order can match the snapshot
    // only if that row is undone as well.
    falhaNaInsercao(QStringLiteral("vendaitem"), 2);
    composicao.confirma({sabor(802, "40.00", "20.00"), sabor(803, "50.00", "25.00")});
    core::guarded([&] { f->acFracionado(); });
    EXPECT_EQ(tudo(f->id_venda), antes);
}

TEST_F(ItensDelivery, CancelarItemPedeSupervisorEOGrupoInteiro)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    const int v = f->id_venda;
    insere(*f, QStringLiteral("123"));
    composicao.confirma({sabor(802, "40.00", "20.00"), sabor(803, "50.00", "25.00")});
    f->acFracionado();
    const QString inicial = itens(v);

    // No supervisor: nothing asked, nothing cancelled.
    dialogos.clear();
    // The password comes before any question, so a refusal there leaves one dialog and no
    // messages.
    senha(false);
    f->cancelaItem(2);
    EXPECT_EQ(modais(), QStringList{QStringLiteral("core::TfrmConfirmacaoSenha")});
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(itens(v), inicial);

    // The group's question answered No: nothing cancelled.
    dialogos.clear();
    senha(true);
    // The two answers are used in the order the questions appear: Yes to deleting the item, then
    // No to removing the whole composition. The first Yes alone must not cancel even the item that
    // was picked.
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answer(core::MsgResult::No);
    f->cancelaItem(2);
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita"),
                                        QStringLiteral("Este item faz parte de uma composição (item fracionado), todos os itens "
                                                       "serão removidos. Deseja continuar?")}));
    EXPECT_EQ(itens(v), inicial);

    // Yes: both parts, with the supervisor, the justification and the time.
    dialogos.clear();
    senha(true);
    dialogos.answer(core::MsgResult::Yes);
    dialogos.answerDialog([](QDialog *) { return 0; }); // the justification left: empty
    dialogos.answer(core::MsgResult::Yes);
    // Starts from item 3, where the attempt above started from item 2: either part has to take the
    // whole group with it.
    f->cancelaItem(3);
    // Cancelled items remain in the table with status 2 instead of being deleted. The coalesce
    // tells a justification left empty, shown as nothing, from one never asked for, shown as "-".
    // "2|2|2||t" is item 2, cancelled, by user 2, with an empty justification and a time.
    EXPECT_EQ(linhas(QStringLiteral("select ite_001, sit_001, coalesce(id_usuario_cancelamento, 0), coalesce(justificativa_cancelamento, '-'), "
                                    "data_hora_cancelamento is not null from vendaitem where ven_001 = %1 order by ite_001")
                         .arg(v)),
              QStringLiteral("1|4|0|-|f;2|2|2||t;3|2|2||t"));
    // The form's own list and total drop the cancelled rows at once: 5.00 + 20.00 + 25.00 falls to
    // 5.00.
    EXPECT_EQ(f->qrVendaItem.size(), 1);
    EXPECT_EQ(f->qrVenda->total_itens, M("5.00"));

    // A plain item asks no group question.
    dialogos.clear();
    senha(true);
    dialogos.answer(core::MsgResult::Yes);
    f->cancelaItem(1);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Deseja excluir o registro? Esta ação não pode ser desfeita")});
    EXPECT_EQ(apoio::valor(QStringLiteral("select sit_001 from vendaitem where ven_001 = %1 and ite_001 = 1").arg(v)).toInt(), 2);
}

TEST_F(ItensDelivery, CopiaDePedidosAnteriores)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    const int v = f->id_venda;
    // One flavour of the two-flavour pizza and the plain item that cost 30.00 (now 32.00).
    marca({{ANTERIOR_PIZZA, 2}, {ANTERIOR_PIZZA, 3}});
    f->btVendasAnteriores->click();
    EXPECT_EQ(itens(v), QStringLiteral("1|801|0.500|32.0000|16.00|1|4;2|802|0.500|40.0000|20.00|1|4;3|801|1.000|32.0000|32.00|0|4"));
    // The optionals follow their items under the new item numbers: two for item 1 and one for item
    // 2. The item's note is copied too.
    EXPECT_EQ(opcionais(v), QStringLiteral("1|1;1|2;2|1"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select ite_006 from vendaitem where ven_001 = %1 and ite_001 = 1").arg(v)).toString(),
              QStringLiteral("SEM CEBOLA"));
    EXPECT_EQ(f->qrVenda->total_itens, M("68.00"));
}

TEST_F(ItensDelivery, CopiaDeDoisPedidosComGrupos1E2DaQuatroGrupos)
{
    // Gives sale 90 a second composition, items 5 and 6 in group 2. Both source orders then use
    // groups 1 and 2, so keeping the source numbers would join halves of different pizzas.
    db().execRaw(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, "
                                "item_fracionado) values (10, 90, 5, 802, 0.5, 40, 20, 4, 2), (10, 90, 6, 803, 0.5, 50, 25, 4, 2)"));
    auto f = novo(CLI_BAIRRO_TAXA);
    // One part of each group marked, in the dialog's order (newest order first).
    marca({{ANTERIOR_GRUPOS, 1}, {ANTERIOR_GRUPOS, 4}, {ANTERIOR_PIZZA, 1}, {ANTERIOR_PIZZA, 6}});
    f->btVendasAnteriores->click();
    // Read by source sale, group and item: each source group whole under its own new group.
    EXPECT_EQ(linhas(QStringLiteral("select item_fracionado, string_agg(mat_001::text, ',' order by ite_001) from vendaitem "
                                    "where ven_001 = %1 group by item_fracionado order by item_fracionado")
                         .arg(f->id_venda)),
              QStringLiteral("1|801,802;2|802,803;3|801,802;4|802,803"));
    EXPECT_EQ(opcionais(f->id_venda), QStringLiteral("1|1;1|2;2|1"));
}

TEST_F(ItensDelivery, CopiaRecusadaOuSemSelecao)
{
    // A customer without earlier orders: the message and no dialog.
    auto f = novo(CLI_NOVO);
    f->btVendasAnteriores->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não existem vendas anteriores para este cliente!")});
    EXPECT_TRUE(modais().isEmpty());
    // Nothing marked: the dialog says so and stays.
    auto g = novo(CLI_BAIRRO_TAXA);
    dialogos.clear();
    // With an empty list the helper confirms, gets the refusal, sees that Tag isn't 1 and cancels.
    // The order has to be empty afterwards.
    marca({});
    g->btVendasAnteriores->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Nenhum item selecionado!")});
    EXPECT_EQ(itens(g->id_venda), QString());
    // The earlier items listed: the cancelled one left out, newest order first.
    delivery::TfrmControleDeliveryVendaAnterior d(nullptr, g->id_venda, CLI_BAIRRO_TAXA);
    QStringList listados;
    for (const auto &i : d.qrVendasCliente)
        listados << QStringLiteral("%1/%2").arg(i.id_venda).arg(i.nro_item);
    EXPECT_EQ(listados.join(QLatin1Char(' ')), QStringLiteral("91/1 91/2 91/3 91/4 90/1 90/2 90/3"));
    EXPECT_EQ(d.qrVendasCliente.first().desc_venda, QStringLiteral("91 Data: 20/11/2026 Total venda: 100,00"));
}

TEST_F(ItensDelivery, FalhaNoMeioDaCopiaNaoGravaNada)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    // The failure comes at the second optional, deep into a copy that writes items as well as
    // optionals. The new order had nothing in it, so the expected text is that of an order without
    // rows.
    falhaNaInsercao(QStringLiteral("vendaitemopcional"), 2);
    marca({{ANTERIOR_PIZZA, 1}});
    f->btVendasAnteriores->click();
    EXPECT_EQ(tudo(f->id_venda), QStringLiteral("#"));
}

TEST_F(ItensDelivery, FiltroDosItensComValoresLigados)
{
    core::Params p;
    // Each entry holds sale, item and group. With true the filter goes by group, with false by
    // item number. Both entries of sale 90 are in group 1 and each still gets its own parameter.
    // The numbering runs on across sales, so sale 91 is :fv3 and its group 2 is :fi4, which
    // matches positions 3 and 4 of the values.
    const QString filtro = delivery::MontaFiltroItens({{90, 1, 1, true}, {90, 2, 1, false}, {91, 3, 2, false}}, true, p);
    EXPECT_EQ(filtro, QStringLiteral("( vi.ven_001=:fv0 and vi.item_fracionado in(:fi1,:fi2) ) or ( vi.ven_001=:fv3 and "
                                     "vi.item_fracionado in(:fi4) )"));
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[3].second.toInt(), 91);
    EXPECT_EQ(p[4].second.toInt(), 2);
    core::Params q;
    EXPECT_EQ(delivery::MontaFiltroItens({{90, 3, 0, false}}, false, q), QStringLiteral("( vi.ven_001=:fv0 and vi.ite_001 in(:fi1) )"));
    core::Params r;
    // An empty selection gives an empty text and not a condition, so the caller has to deal with
    // that case before putting the result in a query.
    EXPECT_TRUE(delivery::MontaFiltroItens({}, false, r).isEmpty());
}

TEST_F(ItensDelivery, AcoesDoItemPeloDialogoDasMesas)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    // No items: F4 and F5 do nothing, Ctrl+D says so.
    QTest::keyClick(f->edCodProduto, Qt::Key_F4);
    QTest::keyClick(f->edCodProduto, Qt::Key_F5);
    QTest::keyClick(f->edCodProduto, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Esta venda não possui itens!")});
    EXPECT_TRUE(modais().isEmpty());
    insere(*f, QStringLiteral("123"));
    QVector<QPair<int, int>> abertos; // mode, sale
    // One answer per shortcut is queued before any key is pressed. Each one notes the mode and the
    // sale and returns 0, so the dialog closes without acting on the item.
    for (int i = 0; i < 3; ++i)
        dialogos.answerDialog([&abertos](QDialog *d) {
            auto *a = dynamic_cast<tables::TfrmControleMesaItensAcoes *>(d);
            if (a)
                abertos << qMakePair(a->gModoTela, a->id_venda);
            return 0;
        });
    QTest::keyClick(f->edCodProduto, Qt::Key_F4);
    QTest::keyClick(f->edCodProduto, Qt::Key_F5);
    QTest::keyClick(f->edCodProduto, Qt::Key_D, Qt::ControlModifier);
    // Pins each key to its dialog mode: F4 opens mode 4, F5 mode 1 and Ctrl+D mode 2, all on the
    // current sale.
    EXPECT_EQ(abertos, (QVector<QPair<int, int>>{{4, f->id_venda}, {1, f->id_venda}, {2, f->id_venda}}));
}

TEST_F(ItensDelivery, PesquisaDeProdutoPeloF2)
{
    auto f = novo(CLI_BAIRRO_TAXA);
    QStringList aberto, outraEmpresa, listados;
    // Reads the second column of the result, which holds the product code, for the rows listed at
    // that moment. It is called after each change of the search text to catch the list at that
    // stage.
    const auto codigos = [](core::TfrmBuscaRegistro *b) {
        QStringList c;
        for (int r = 0; r < b->qrBusca->rowCount(); ++r)
            c << b->qrBusca->result().field(r, 1).asString();
        return c;
    };
    // Capturing by reference works here because the F2 key press returns only after the dialog has
    // closed, while the local lists are still alive.
    dialogos.answerDialog([&](QDialog *d) {
        auto *b = dynamic_cast<core::TfrmBuscaRegistro *>(d);
        if (!b)
            return 0;
        // Nothing is listed until the name is typed; another company's product is never listed.
        aberto = codigos(b);
        QTest::keyClicks(b->edBusca, QStringLiteral("da"));
        outraEmpresa = codigos(b);
        b->edBusca->clear();
        QTest::keyClicks(b->edBusca, QStringLiteral("su"));
        listados = codigos(b);
        // The row is picked by its code and not by its position, so the selection doesn't depend
        // on the sort order.
        for (int r = 0; r < b->qrBusca->rowCount(); ++r)
            if (b->qrBusca->result().field(r, 1).asString() == QLatin1String("600"))
                b->cxGrid1->selectRow(r);
        b->btConfirma->click();
        return b->result();
    });
    QTest::keyClick(f->edCodProduto, Qt::Key_F2);
    EXPECT_TRUE(aberto.isEmpty());
    EXPECT_TRUE(outraEmpresa.isEmpty()); // "DA FILIAL" is another company's product
    EXPECT_EQ(listados, QStringList{QStringLiteral("600")});
    // Confirming the search has to end like typing the code: the product is loaded and its code
    // shown in the box.
    ASSERT_TRUE(f->qrBuscaItem);
    EXPECT_EQ(f->qrBuscaItem->id_material, 600);
    EXPECT_EQ(f->edCodProduto->text(), QStringLiteral("600"));
}
