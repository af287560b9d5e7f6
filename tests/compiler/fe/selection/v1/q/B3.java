package q;
public class B3 extends p.A3 { String m() { return "q/B3.m"; } public static String call(B3 b) { return b.m(); } }
