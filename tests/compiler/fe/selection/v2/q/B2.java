package q;
public class B2 extends p.A1 { public String m() { return "q/B2.m"; } }
