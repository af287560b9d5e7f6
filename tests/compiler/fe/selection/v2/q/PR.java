package q;
public class PR { private String m() { return "q/PR.m"; } String pp() { return "q/PR.pp"; } protected String pro() { return "q/PR.pro"; } }
