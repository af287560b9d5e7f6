package p;
public class TB extends TA { public String m() { return "p/TB.m"; } }
