-- 2.25: composition yield and reference, quote columns, NFC-e contingency flags
ALTER TABLE empresas ADD COLUMN b_atualiza_custo_material_composicao boolean NOT NULL DEFAULT false;
ALTER TABLE empresas ADD COLUMN b_permite_troco_todas_formas boolean NOT NULL DEFAULT false;
ALTER TABLE empresas ADD COLUMN b_considera_rendimento_entrada_composicao boolean NOT NULL DEFAULT false;

ALTER TABLE composicao ADD COLUMN rendimento numeric(15,2) DEFAULT 100;
ALTER TABLE composicao ADD COLUMN codigo_ref varchar(50);
UPDATE composicao SET codigo_ref = id_composicao::text WHERE coalesce(trim(codigo_ref), '') = '';

ALTER TABLE nota_entrada_item ADD COLUMN tipo_item varchar(1) NOT NULL DEFAULT 'M';
ALTER TABLE nota_entrada_item ADD COLUMN id_composicao integer;
ALTER TABLE nota_entrada_item ALTER COLUMN id_material DROP NOT NULL;
ALTER TABLE nota_entrada_item ALTER COLUMN ncm DROP NOT NULL;

ALTER TABLE orcamento ADD COLUMN parcelas integer DEFAULT 1;
ALTER TABLE orcamento ADD COLUMN id_formapgto integer;
ALTER TABLE orcamento ADD COLUMN data_validade date;
ALTER TABLE orcamento ADD COLUMN tipo_fechamento varchar(1) DEFAULT 'P';
ALTER TABLE orcamento ADD CONSTRAINT fk_orcamento_formapgto
    FOREIGN KEY (id_formapgto, id_empresa) REFERENCES formapgto (for_001, emp_001);

ALTER TABLE venda ADD COLUMN id_orcamento integer;
ALTER TABLE venda ADD CONSTRAINT fk_venda_orcamento FOREIGN KEY (id_orcamento) REFERENCES orcamento (id_orcamento);
ALTER TABLE venda ADD COLUMN nfce_contingencia boolean NOT NULL DEFAULT false;
ALTER TABLE venda ADD COLUMN nfce_contingencia_enviada boolean NOT NULL DEFAULT false;
ALTER TABLE venda ADD COLUMN justificativa_cancelamento varchar(200);

ALTER TABLE materiais ADD COLUMN id_fornecedor integer;
ALTER TABLE materiais ADD CONSTRAINT fk_materiais_fornecedor
    FOREIGN KEY (id_fornecedor, emp_001) REFERENCES fornecedor (id_fornecedor, id_empresa);
ALTER TABLE materiais ALTER COLUMN mat_003 TYPE varchar(100);

ALTER TABLE nota_saida ADD COLUMN id_orcamento integer;
ALTER TABLE nota_saida ADD CONSTRAINT fk_nota_saida_orcamento FOREIGN KEY (id_orcamento) REFERENCES orcamento (id_orcamento);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.25.0.0', '2017-09-26', localtimestamp);
