package p;
public class SC extends SB { public String m() { return "p/SC.m"; } public String callSuper() { return super.m(); } }
