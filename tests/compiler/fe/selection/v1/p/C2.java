package p;
public class C2 extends q.B2 { String m() { return "p/C2.m"; } }
