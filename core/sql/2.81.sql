-- Balance of a cash session: money in less money out over its entries (the opening entry included),
-- leaving out the entries of credit-account ("fiado") forms: a credit sale brings no money into the drawer,
-- and the customer's later payment is booked as its own entry in the form he paid with.
CREATE OR REPLACE FUNCTION fn_saldo_caixa(p_id_caixa integer, p_id_empresa integer) RETURNS numeric AS $$
    SELECT coalesce(sum(CASE WHEN upper(ci.tipo_movimento) = 'E' THEN ci.valor ELSE -ci.valor END), 0)
      FROM caixaitem ci
      LEFT JOIN formapgto f ON f.for_001 = ci.id_formapgto AND f.emp_001 = ci.id_empresa
     WHERE ci.id_caixa = p_id_caixa
       AND ci.id_empresa = p_id_empresa
       AND NOT coalesce(f.b_fiado, false);
$$ LANGUAGE sql STABLE;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.81.0.0', '2026-12-18', localtimestamp);
