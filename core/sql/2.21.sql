-- 2.21: fiscal CFOPs of products, correction letter and carrier of outgoing invoices
ALTER TABLE materiais ADD COLUMN cfop_venda_outra_uf varchar(4);
ALTER TABLE materiais ADD COLUMN cfop_devolucao varchar(4);
ALTER TABLE materiais ADD COLUMN cfop_devolucao_outra_uf varchar(4);
ALTER TABLE materiais ADD COLUMN cfop_garantia varchar(4);
ALTER TABLE materiais ADD COLUMN cfop_garantia_outra_uf varchar(4);

ALTER TABLE nota_saida ADD COLUMN carta_correcao text;
ALTER TABLE nota_saida ADD COLUMN carta_correcao_sequencial integer;
ALTER TABLE nota_saida ADD COLUMN id_transportador integer;
ALTER TABLE nota_saida ADD CONSTRAINT fk_nota_saida_transportador
    FOREIGN KEY (id_transportador, id_empresa) REFERENCES fornecedor (id_fornecedor, id_empresa);
ALTER TABLE nota_saida ADD COLUMN transp_numero_volumes varchar(50);
ALTER TABLE nota_saida ADD COLUMN transp_quantidade_volumes integer DEFAULT 1;
ALTER TABLE nota_saida ADD COLUMN transp_especie varchar(50);
ALTER TABLE nota_saida ADD COLUMN transp_marca varchar(50);
ALTER TABLE nota_saida ADD COLUMN transp_peso_liquido numeric(15,3);
ALTER TABLE nota_saida ADD COLUMN transp_peso_bruto numeric(15,3);
ALTER TABLE nota_saida ADD COLUMN transp_modalidade integer NOT NULL DEFAULT 1;
ALTER TABLE nota_saida ADD COLUMN transp_placa_numero varchar(8);
ALTER TABLE nota_saida ADD COLUMN transp_placa_uf varchar(2);
ALTER TABLE nota_saida ADD COLUMN transp_rntc varchar(20);

ALTER TABLE vendaitem ALTER COLUMN b_70pc_valor_unit DROP NOT NULL;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.21.0.0', '2017-08-09', localtimestamp);
