package q;
public class QB extends p.PA { public String m() { return "q/QB.m"; } }
