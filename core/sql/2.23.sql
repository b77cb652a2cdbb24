-- 2.23: production flags of sale items, product picture
ALTER TABLE vendaitem ADD COLUMN b_producao boolean DEFAULT true;
ALTER TABLE vendaitem ADD COLUMN b_entregue boolean DEFAULT false;
ALTER TABLE vendaitem ADD COLUMN numero_pedido integer;
ALTER TABLE materiais ADD COLUMN arquivo_img varchar(200);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.23.0.0', '2017-09-05', localtimestamp);
