package q;
public class TC extends p.TB { public String m() { return "q/TC.m"; } }
