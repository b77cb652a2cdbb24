-- 2.26: user of cash entries, scheduled sales
ALTER TABLE caixaitem ADD COLUMN id_usuario integer;
ALTER TABLE caixaitem ADD CONSTRAINT fk_caixaitem_usuario FOREIGN KEY (id_usuario) REFERENCES usuarios (usu_001);

ALTER TABLE venda ADD COLUMN imprimir_prefechamento_mobile boolean DEFAULT false;
ALTER TABLE venda ADD COLUMN data_agendamento timestamp;
ALTER TABLE venda ADD COLUMN hora_agendamento time;

ALTER TABLE nota_saida_item ADD COLUMN efetuar_calculos boolean NOT NULL DEFAULT true;

ALTER TABLE empresas ADD COLUMN tempo_espera_delivery integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.26.0.0', '2017-11-03', localtimestamp);
