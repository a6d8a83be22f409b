/*
 ***************************************************************************
 *                                                                         *
 *    This file was prepared by KORVEX code restoration utility Ver 0.1    *
 *    Data section: the variables of the listing as C declarations;        *
 *    the translator appends the procedures as C functions.                *
 *                                                                         *
 ***************************************************************************
 */

#include       "KORVEX.H"

Segment_t CODE_SEG_1;

Word var1_17d [ 4 ] = {
	513, 1027, 1541, 2055
	};
Word var1_185;
Byte var1_187 [ 8 ];


/*======== Code section prepared by KORVEX code restoration utility =======*/

void far main();
void near proc_1();
void near proc_2();
void near proc_3();


/****************************************************************************/
		void far main()
/****************************************************************************/
{

	
	proc_1();
	proc_2();
	proc_3();
	ax = 0x4C00;  /*RGP : RM_Table_init*/
	geninterrupt(0x21);	/*  DOS func ( ah ) = 4Ch */
				/*  Terminate process */
				/*  Input: AL-ret code */
}

/****************************************************************************/
		void near proc_1()
/****************************************************************************/
{

	outport(0x3F8,8);
	ax = 2;  /*RGP : Hide_Down_Or_Put */
	al = *(Byte *)(0x17D + al);
	al=inportb(0x60);
	outportb(0x43,al);
	bx = 0x17D;  /*RGP : Hide_Down_Or_Put */
	xchg(bx, ax);
	si = ( Word *)&bx[4];
	es = FP_SEG(*( Dword *)bx),
	di = FP_OFF(*( Dword *)bx);
	var1_185 = 7;
	ah = Flags();
	Set_flags(ah);
	Pushf();
	Popf();dx = 0x3F8;  /*RGP : RM_Table_init*/
	
}

/****************************************************************************/
		void near proc_2()
/****************************************************************************/
{

	tmp = 0x64,
	al = tmp / 7,
	ah = tmp % 7;
	var1_185 = 0x20E;
	long_mul = var1_185 * 3,
	ax = LWR_WRD( long_mul ),
	dx = HIGH_WRD( long_mul );
	tmp = High_bit(ax),
	CarryFlg = Lwr_bit(ax),
	ax >>= 1,
	High_bit(ax) = tmp;
	var1_185 <<= 1;
	tmp = High_bit(dx),
	dx = CarryFlg | (dx << 1),
	CarryFlg = tmp;
	ax = -ax;
	dx += CarryFlg;
	bl = 7;  /*RGP : Hide_Down_Or_Put */
	ax -= (bx + CarryFlg );
	CarryFlg = Lwr_bit(*var1_17d),
	*var1_17d >>= 1,
	High_bit(*var1_17d) |= CarryFlg;
	cx = 0;  /*RGP : Hide_Down_Or_Put */
	ax >>= 3;cx = 3;  /*RGP : RM_Table_init*/
	
}

/****************************************************************************/
		void near proc_3()
/****************************************************************************/
{

	si = 0x17D;  /*RGP : RM_Table_init*/
	di = 0x187;  /*RGP : RM_Table_init*/
	cx = 4;  /*RGP : RM_Table_init*/
	for( ; cx; cx-- )  {  
		*MK_FP( es , DirFlg ? di-- : di++ ) = DirFlg ?  *si-- : *si++;
	};
	
	di = 0x187;  /*RGP : RM_Table_init*/
	al = 0;  /*RGP : RM_Table_init*/
	cx = 8;  /*RGP : RM_Table_init*/
	for( ; cx; )  {
		cx--;
		tmp = *MK_FP( es ,di ) == al, DirFlg ? di-- :di++;
		if( tmp )
			break;
	};
	
	cx = ~cx;
	si = 0x17D;   /*RGP : initial value of SI before label */
	al = DirFlg ? *si-- : *si++;
	*MK_FP( es , DirFlg ? di-- : di++) = al;
	*(int *)MK_FP(es, di) = *(int *)si,
	DirFlg ? (di-=2, si-=2) : (di+=2, si+=2);
}