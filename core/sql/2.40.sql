-- 2.40: combos; IBPT rows numbered
CREATE TABLE materiais_combo (
    id_material integer NOT NULL,
    id_empresa integer NOT NULL,
    id_produto_combo integer NOT NULL,
    quantidade numeric(15,2) NOT NULL DEFAULT 1,
    preco_venda numeric(15,2) NOT NULL DEFAULT 0,
    preco_custo numeric(15,2) NOT NULL DEFAULT 0,
    CONSTRAINT pk_materiais_combo PRIMARY KEY (id_material, id_empresa, id_produto_combo)
);

ALTER TABLE materiais ADD COLUMN utiliza_combo boolean DEFAULT false;

ALTER TABLE ibpt ADD COLUMN ibpt_001 integer NOT NULL DEFAULT 0;
ALTER TABLE ibpt ADD COLUMN ibpt_numeracao serial;
UPDATE ibpt SET ibpt_001 = ibpt_numeracao;
ALTER TABLE ibpt DROP COLUMN ibpt_numeracao;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.40.0.0', '2018-07-20', localtimestamp);
