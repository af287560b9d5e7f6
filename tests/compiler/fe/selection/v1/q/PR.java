package q;
public class PR { public String m() { return "q/PR.m"; } public String pp() { return "q/PR.pp"; } public String pro() { return "q/PR.pro"; } }
