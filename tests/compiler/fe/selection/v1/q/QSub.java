package q;
public class QSub extends p.A { public String m() { return "q/QSub.m"; } }
